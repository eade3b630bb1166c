// An output file that appears whole or not at all: everything is written to a temporary file,
// which becomes the output only on commit. Nothing half-written is ever left under the
// output's name, and the temporary file goes away if the job fails.
//
// What the user named is honoured as the shell's '>' would: a regular file is replaced beside
// itself (keeping its mode), a symbolic link is written through (the link stays, the file it
// points to is replaced), and what is not a regular file (a pipe, a device) is written into,
// never replaced. A read-only file is refused.
#pragma once

#include <filesystem>
#include <fstream>
#include <istream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "host/base/Platform.h" // namesStandardOutput: "-" and the system's names for it

namespace host {

// Everything in `from`, from its start, onto `to`, then flushed; the caller checks `to`.
void copyFromStart(std::istream& from, std::ostream& to);

class AtomicFile {
public:
    // Creates the temporary file (beside the output, or for a pipe or device in the temporary
    // folder). Throws HostError with one sentence when the output is a folder, read-only, its
    // folder does not exist, or nothing can be written there.
    explicit AtomicFile(const std::string& utf8Path);
    ~AtomicFile(); // removes the temporary file unless committed
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Binary, readable and seekable (file formats rewrite their header at the end).
    std::iostream& stream() { return file; }
    // Flushes and closes the temporary file and makes it the output. Throws HostError.
    void commit();

    const std::string& path() const { return target; }

private:
    void moveIntoPlace();
    void copyIntoTarget();
    void closeFile();

    std::string target;                // as the user named it, for messages
    std::filesystem::path destination; // where the output lands, links followed
    std::filesystem::path temporaryPath;
    std::unique_ptr<std::filebuf> buffer; // TemporaryFiles.h: on Windows, gone with the process unless kept
    std::iostream file{nullptr};
    bool intoTarget = false;                        // a pipe or device: copied into, not replaced
    std::optional<std::filesystem::perms> keptMode; // of the file being replaced
    int rememberedSlot = -1;                        // in TemporaryFiles, for signal and crash handlers
    bool committed = false;
};

} // namespace host
