// What differs between the platforms in loading libraries, besides SharedLibrary itself
// (PlatformPosix.cpp, PlatformWindows.cpp); the rest of the platform is host/base/Platform.h.
#pragma once

namespace host {

// File name ending of a module library on this platform: ".so" or ".dll".
extern const char* const kLibrarySuffix;

} // namespace host
