// The Windows half of the host's platform primitives: wide (UTF-16) names throughout.
#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cstdio>
#include <cwchar>

#include "Platform.h"
#include "Utf16.h"

namespace host {
namespace {
constexpr int kStandardOutput = 1;
constexpr int kStandardError = 2;

// The wide text is copied into a u16string for utf16ToUtf8; on Windows wchar_t is 16 bits.
std::string toUtf8(const wchar_t* text, std::size_t length) {
    return utf16ToUtf8(std::u16string(text, text + length));
}
} // namespace

std::string executablePath() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        // GetModuleFileNameW returns the buffer size when it had to truncate, so only a length
        // below the size is the whole name; otherwise the buffer doubles and the call repeats. 0
        // means failure.
        const DWORD length = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) return {};
        if (length < buffer.size()) return toUtf8(buffer.data(), length);
        buffer.resize(buffer.size() * 2);
    }
}

std::vector<std::string> commandLineArguments(int argc, char** argv) {
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    // If the wide command line cannot be split, the narrow argv is used as given.
    if (wide == nullptr) return std::vector<std::string>(argv, argv + argc);
    std::vector<std::string> arguments;
    for (int i = 0; i < count; ++i) arguments.push_back(toUtf8(wide[i], std::wcslen(wide[i])));
    ::LocalFree(wide);
    return arguments;
}

std::uint32_t currentProcessId() { return static_cast<std::uint32_t>(::GetCurrentProcessId()); }

int takeOverStandardOutput() {
    const int kept = ::_dup(kStandardOutput);
    if (kept >= 0) ::_setmode(kept, _O_BINARY); // sample data and JSON go out byte for byte
    ::_dup2(kStandardError, kStandardOutput);
    ::SetStdHandle(STD_OUTPUT_HANDLE, ::GetStdHandle(STD_ERROR_HANDLE));
    return kept;
}

bool isTerminal(int descriptor) { return descriptor >= 0 && ::_isatty(descriptor) != 0; }

long writeToDescriptor(int descriptor, const char* data, std::size_t size) {
    return ::_write(descriptor, data, static_cast<unsigned>(size));
}

void closeDescriptor(int descriptor) { ::_close(descriptor); }

void readStandardInputAsBytes() { ::_setmode(::_fileno(stdin), _O_BINARY); }

bool namesStandardOutput(std::string_view path) { return path == "-"; }

bool writingDenied(const std::filesystem::path&) { return false; }

void replaceFile(const std::filesystem::path& from, const std::filesystem::path& to, std::error_code& error) {
    // MOVEFILE_WRITE_THROUGH makes the call return only once the move is flushed to disk; on
    // success `error` is left as passed in.
    if (!::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        error = std::error_code(static_cast<int>(::GetLastError()), std::system_category());
    }
}

void removeFileFromHandler(const std::filesystem::path::value_type* path) noexcept { ::DeleteFileW(path); }

// Precision field 2 (bit 9 alone): 53 bits.
const std::uint16_t kStartingX87Precision = 0x0200u;
const bool kX87PrecisionVariesByRuntime = true;

} // namespace host
