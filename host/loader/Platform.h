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

} // namespace host
