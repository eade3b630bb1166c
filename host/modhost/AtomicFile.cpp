#include "AtomicFile.h"

#include <chrono>
#include <cstdint>
#include <system_error>

#include "TemporaryFiles.h"
#include "host/loader/HostError.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace host {
namespace {
std::filesystem::path fromUtf8(const std::string& text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string toUtf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::string singleQuoted(const std::string& path) { return "'" + path + "'"; }

std::string systemReason(const std::error_code& error) {
    return error ? " (" + error.message() + ")" : std::string();
}

// Unique enough for two jobs writing into one folder at once.
std::string temporarySuffix() {
    static std::uint32_t counter = 0;
    const auto ticks = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    return ".modhost-" + std::to_string((ticks ^ (ticks >> 29)) % 1000000u) + "-" + std::to_string(++counter) +
           ".tmp";
}

void replaceFile(const std::filesystem::path& from, const std::filesystem::path& to, std::error_code& error) {
#ifdef _WIN32
    if (!::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        error = std::error_code(static_cast<int>(::GetLastError()), std::system_category());
    }
#else
    std::filesystem::rename(from, to, error);
#endif
}
} // namespace

AtomicFile::AtomicFile(const std::string& utf8Path) : target(utf8Path), targetPath(fromUtf8(utf8Path)) {
    std::error_code error;
    if (utf8Path.empty()) throw HostError("the output file name is empty; give a file name such as out.wav");
    if (std::filesystem::is_directory(targetPath, error)) {
        throw HostError("cannot write " + singleQuoted(utf8Path) + ": it is a folder; give a file name inside it");
    }
    std::filesystem::path folder = targetPath.parent_path();
    if (folder.empty()) folder = ".";
    if (!std::filesystem::is_directory(folder, error)) {
        const bool exists = std::filesystem::exists(folder, error);
        throw HostError("cannot write " + singleQuoted(utf8Path) + ": " + singleQuoted(toUtf8(folder)) +
                        (exists ? " is a file, not a folder" : " does not exist") +
                        "; write into an existing folder");
    }
    temporaryPath = folder / fromUtf8(std::string(".") + toUtf8(targetPath.filename()) + temporarySuffix());
    // Remembered before it exists, so that no moment leaves it behind.
    rememberedSlot = rememberTemporaryFile(temporaryPath);
    file.open(temporaryPath, std::ios::binary | std::ios::in | std::ios::out | std::ios::trunc);
    if (!file.is_open()) {
        forgetTemporaryFile(rememberedSlot);
        throw HostError("cannot write " + singleQuoted(utf8Path) +
                        ": no file can be created in its folder; choose a folder you can write to");
    }
}

AtomicFile::~AtomicFile() {
    if (committed) return;
    if (file.is_open()) file.close();
    std::error_code ignored;
    std::filesystem::remove(temporaryPath, ignored);
    forgetTemporaryFile(rememberedSlot);
}

void AtomicFile::commit() {
    file.flush();
    const bool written = file.good();
    file.close();
    if (!written || file.fail()) {
        throw HostError("cannot write " + singleQuoted(target) +
                        ": writing failed (is the disk full?); free some space or write elsewhere");
    }
    std::error_code error;
    replaceFile(temporaryPath, targetPath, error);
    if (error) {
        throw HostError("cannot write " + singleQuoted(target) + ": the finished file could not take its name" +
                        systemReason(error) + "; check that the file is not open elsewhere or read-only");
    }
    forgetTemporaryFile(rememberedSlot);
    committed = true;
}

} // namespace host
