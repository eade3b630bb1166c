// The few things the host needs from the operating system besides loading libraries.
#pragma once

#include <string>
#include <vector>

namespace host {

// File name ending of a module library on this platform: ".so" or ".dll".
extern const char* const kLibrarySuffix;

// Folder of the running program, UTF-8, without a trailing separator.
std::string executableDirectory();

// The program's arguments as UTF-8 (on Windows read from the wide command line, so that any
// file name survives).
std::vector<std::string> commandLineArguments(int argc, char** argv);

// `folder` and `name` joined with the platform's separator.
std::string joinPath(const std::string& folder, const std::string& name);

// One pointer of the calling thread's own, for the call marker (CallMarker.h): set and read
// without a lock or an allocation, also from a crash handler on a thread that has never set it
// (it reads null there). MinGW's thread_local is emulated with a lock and a first-use
// allocation, so Windows keeps it in a TLS slot of its own.
void* threadCallMark() noexcept;
void setThreadCallMark(void* mark) noexcept;

} // namespace host
