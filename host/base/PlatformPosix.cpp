// The Linux half of the host's platform primitives.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "Platform.h"

namespace host {
namespace {
constexpr int kStandardOutput = 1;
constexpr int kStandardError = 2;
constexpr int kFirstFreeDescriptor = 3;
} // namespace

std::string executablePath() {
    std::vector<char> buffer(PATH_MAX + 1);
    // readlink writes no terminating NUL and returns -1 on failure, so the length alone builds the
    // string, and a failure gives an empty one.
    const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    return length > 0 ? std::string(buffer.data(), static_cast<std::size_t>(length)) : std::string();
}

std::vector<std::string> commandLineArguments(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

std::uint32_t currentProcessId() { return static_cast<std::uint32_t>(::getpid()); }

int takeOverStandardOutput() {
    // F_DUPFD_CLOEXEC gives the lowest free descriptor from 3 up, marked close-on-exec so child
    // processes do not inherit it; descriptor 1 then becomes a copy of standard error.
    const int kept = ::fcntl(kStandardOutput, F_DUPFD_CLOEXEC, kFirstFreeDescriptor);
    ::dup2(kStandardError, kStandardOutput);
    return kept;
}

bool isTerminal(int descriptor) { return descriptor >= 0 && ::isatty(descriptor) != 0; }

long writeToDescriptor(int descriptor, const char* data, std::size_t size) {
    return static_cast<long>(::write(descriptor, data, size));
}

void closeDescriptor(int descriptor) { ::close(descriptor); }

// POSIX streams have no text mode, so standard input already reads byte for byte.
void readStandardInputAsBytes() {}

bool namesStandardOutput(std::string_view path) {
    return path == "-" || path == "/dev/stdout" || path == "/dev/fd/1" || path == "/proc/self/fd/1";
}

bool writingDenied(const std::filesystem::path& path) {
    // Only EACCES counts: a missing file or any other failure of access gives false.
    return ::access(path.c_str(), W_OK) != 0 && errno == EACCES;
}

void replaceFile(const std::filesystem::path& from, const std::filesystem::path& to, std::error_code& error) {
    std::filesystem::rename(from, to, error);
}

void removeFileFromHandler(const std::filesystem::path::value_type* path) noexcept { ::unlink(path); }

// Bits 8 and 9 both set: the 64-bit precision field.
const std::uint16_t kStartingX87Precision = 0x0300u;
const bool kX87PrecisionVariesByRuntime = false;

} // namespace host
