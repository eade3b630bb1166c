#include <dlfcn.h>

#include "LibraryResidence.h"

namespace host {

const char* const kWhyLibraryStaysLoaded = "dlclose left it: it has unique symbols or is marked nodelete";

bool libraryStillLoaded(const std::string& utf8Path) {
    // As SharedLibrary opens it: a bare name would be searched for in the system's folders.
    const std::string given = utf8Path.find('/') == std::string::npos ? "./" + utf8Path : utf8Path;
    void* handle = ::dlopen(given.c_str(), RTLD_LAZY | RTLD_LOCAL | RTLD_NOLOAD);
    if (handle == nullptr) return false;
    ::dlclose(handle); // gives back the count RTLD_NOLOAD took
    return true;
}

} // namespace host
