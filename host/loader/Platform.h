// What differs between the platforms in loading libraries, besides SharedLibrary itself
// (PlatformPosix.cpp, PlatformWindows.cpp); the rest of the platform is host/base/Platform.h.
#pragma once

namespace host {

// File name ending of a module library on this platform: ".so" or ".dll".
extern const char* const kLibrarySuffix;

// One pointer of the calling thread's own, for the call marker (CallMarker.h): set and read
// without a lock or an allocation, also from a crash handler on a thread that has never set it
// (it reads null there). MinGW's thread_local is emulated with a lock and a first-use
// allocation, so Windows keeps it in a TLS slot of its own.
void* threadCallMark() noexcept;
void setThreadCallMark(void* mark) noexcept;

} // namespace host
