// Running modhost's subcommands as functions on strings, and a scratch folder for their files.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "host/base/FilePath.h"
#include "host/modhost/CommandIo.h"

namespace clitest {

using Command = int (*)(std::span<const std::string>, const host::CommandIo&);

struct CommandResult {
    int code = -1;
    std::string out;
    std::string err;
};

inline CommandResult run(Command command, const std::vector<std::string>& arguments, const std::string& input = "") {
    std::istringstream in(input);
    std::ostringstream out;
    std::ostringstream err;
    CommandResult result;
    {
        const host::CommandIo io(in, out, err);
        result.code = command(arguments, io);
    } // the text the filters held, out
    result.out = out.str();
    result.err = err.str();
    return result;
}

inline std::uint32_t bits(float value) { return std::bit_cast<std::uint32_t>(value); }

// Samples as raw little-endian 32-bit floats, and back.
inline std::string rawBytes(const std::vector<float>& samples) {
    std::string bytes(samples.size() * sizeof(float), '\0');
    if (!bytes.empty()) std::memcpy(bytes.data(), samples.data(), bytes.size());
    return bytes;
}

inline std::vector<float> rawSamples(const std::string& bytes) {
    std::vector<float> samples(bytes.size() / sizeof(float));
    if (!samples.empty()) std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    return samples;
}

using host::pathFromUtf8;
using host::utf8FromPath;

// A fresh folder per test, removed with everything in it afterwards.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    std::string path(const std::string& name) const { return utf8FromPath(folder / pathFromUtf8(name)); }
    std::string root() const { return utf8FromPath(folder); }
    void write(const std::string& name, const std::string& bytes) const;
    std::string read(const std::string& name) const;
    bool exists(const std::string& name) const { return std::filesystem::exists(folder / pathFromUtf8(name)); }
    // File names in the folder, sorted.
    std::vector<std::string> names() const;

private:
    std::filesystem::path folder;
};

// One column of a CSV that render wrote (0 sample, 1 seconds, 2 input, 3 output).
std::vector<float> csvColumn(const std::string& csv, int column);

// The lines of a text with every run of blanks made one blank and the ends trimmed.
std::vector<std::string> collapsedLines(const std::string& text);

} // namespace clitest
