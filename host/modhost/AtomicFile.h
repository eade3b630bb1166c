// An output file that appears whole or not at all: everything is written to a temporary file
// in the same folder, which replaces the target only on commit. Nothing half-written is ever
// left under the target's name, and the temporary file goes away if the job fails.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

namespace host {

class AtomicFile {
public:
    // Creates the temporary file beside `utf8Path`. Throws HostError with one sentence when
    // the target is a folder, its folder does not exist, or nothing can be written there.
    explicit AtomicFile(const std::string& utf8Path);
    ~AtomicFile(); // removes the temporary file unless committed
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Binary, readable and seekable (file formats rewrite their header at the end).
    std::fstream& stream() { return file; }
    // Flushes, closes and moves the temporary file over the target. Throws HostError.
    void commit();

    const std::string& path() const { return target; }

private:
    std::string target;
    std::filesystem::path targetPath;
    std::filesystem::path temporaryPath;
    std::fstream file;
    int rememberedSlot = -1; // in TemporaryFiles, for signal and crash handlers
    bool committed = false;
};

} // namespace host
