/*
 * Resolves a command-line library name by trying, in order, the argument itself, the argument with
 * kLibrarySuffix appended, and, for a name without slashes, that suffixed name in the executable's
 * folder. It returns the first of these that is a regular file.
 */
#include "LibraryPath.h"

#include <filesystem>
#include <system_error>

#include "host/base/Platform.h"
#include "host/base/FilePath.h"
#include "host/loader/Platform.h"

namespace host {
namespace {
// Uses the error_code overload, so a missing or unreadable path yields false instead of throwing.
bool isFile(const std::string& utf8Path) {
    std::error_code error;
    return std::filesystem::is_regular_file(pathFromUtf8(utf8Path), error);
}

bool endsWith(const std::string& text, const std::string& ending) {
    return text.size() >= ending.size() && text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}
} // namespace

std::string resolveLibraryPath(const std::string& argument) {
    if (argument.empty() || isFile(argument)) return argument;
    const std::string suffix = kLibrarySuffix;
    // A name that already ends in the suffix is never suffixed again ("x.so.so") and never
    // searched for beside the program.
    if (endsWith(argument, suffix)) return argument;
    const std::string withSuffix = argument + suffix;
    if (isFile(withSuffix)) return withSuffix;
    // Both separators count on every platform.
    const bool bareName = argument.find_first_of("/\\") == std::string::npos;
    if (bareName) {
        const std::string besideProgram = joinPath(executableDirectory(), withSuffix);
        if (isFile(besideProgram)) return besideProgram;
    }
    return argument;
}

} // namespace host
