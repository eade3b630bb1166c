// What the host needs from the operating system, besides loading libraries (loader/): each
// platform's half in a file of its own, PlatformPosix.cpp or PlatformWindows.cpp, chosen by
// CMake. Nothing else in host/ asks which platform it is built for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace host {

// --- the program ------------------------------------------------------------------------

// The running program's file, UTF-8; empty when the system cannot tell.
std::string executablePath();
// Its folder, without a trailing separator ("." when the system cannot tell).
std::string executableDirectory();

// The program's arguments as UTF-8 (on Windows read from the wide command line, so that any
// file name survives).
std::vector<std::string> commandLineArguments(int argc, char** argv);

std::uint32_t currentProcessId();

// --- standard streams, as descriptors ----------------------------------------------------

// A private copy of standard output (binary, not inherited by child processes); the process's
// own standard output, descriptor and handle, then goes to standard error. -1 when it fails.
int takeOverStandardOutput();
bool isTerminal(int descriptor);
// Some of `size` bytes written; -1 with errno set when none could be.
long writeToDescriptor(int descriptor, const char* data, std::size_t size);
void closeDescriptor(int descriptor);
// Standard input byte for byte: Windows opens it in text mode, which turns CR LF into LF and
// stops at the byte 0x1A.
void readStandardInputAsBytes();

// --- files ---------------------------------------------------------------------------------

// Whether `path` names this process's standard output: "-" everywhere, and on Linux also
// /dev/stdout and the descriptor-1 names. modhost writes those through its own standard output,
// since the process's descriptor 1 carries what modules print.
bool namesStandardOutput(std::string_view path);
// Whether this user may not write `path` although its mode lets somebody write it (on Linux,
// access(2): a file of another user; Windows has no such case).
bool writingDenied(const std::filesystem::path& path);
// Renames `from` over `to` in one step, replacing it.
void replaceFile(const std::filesystem::path& from, const std::filesystem::path& to, std::error_code& error);
// Removes a file from a signal or crash handler: async-signal-safe, no allocation.
void removeFileFromHandler(const std::filesystem::path::value_type* path) noexcept;

// --- floating point ----------------------------------------------------------------------

// The x87 precision field (bits 8-9 of the control word) a thread starts with here: 64 bits
// on Linux, 53 on Windows.
extern const std::uint16_t kStartingX87Precision;
// Whether runtimes of this platform leave different x87 precisions at start-up (Windows:
// msvcrt leaves 53 bits and MinGW's start-up code 64).
extern const bool kX87PrecisionVariesByRuntime;

} // namespace host
