// Which DLLs a Windows library can count on finding on a user's machine: those that come with
// Windows. A compiler's runtime DLLs do not, though the developer's own machine has them, so a
// library that imports one loads where it was built and nowhere else. Plain text, so it runs
// (and is tested) on every platform.
#pragma once

#include <string>
#include <string_view>

namespace host {

enum class DllOrigin {
    Windows,         // part of every Windows installation (or an API set the loader resolves)
    CompilerRuntime, // MinGW's or Visual C++'s runtime, installed with the compiler
    Other,           // anything else: the library's own helpers, third-party libraries
};

// By file name, case-insensitive (import tables spell them as the linker did).
DllOrigin dllOrigin(std::string_view name);

// What to do about a library that imports `name`, one clause ("link the runtime statically ...").
std::string importAdvice(std::string_view name);

} // namespace host
