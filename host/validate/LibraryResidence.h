// What the system says once a library has been let go of: whether it still has the library
// mapped. LibraryResidencePosix.cpp and LibraryResidenceWindows.cpp hold the two platforms.
#pragma once

#include <string>

namespace host {

// True when the library at `utf8Path` is still loaded in this process (dlopen with
// RTLD_NOLOAD, or GetModuleHandleW, neither of which loads it).
bool libraryStillLoaded(const std::string& utf8Path);
// Why the system may keep a library mapped after the host let go of it, for a note.
extern const char* const kWhyLibraryStaysLoaded;

} // namespace host
