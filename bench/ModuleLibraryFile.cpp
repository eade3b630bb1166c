/*
 * Loads a module library with the platform loader, looks up its makeModule export, and releases
 * the library on destruction; a failed load or lookup leaves the entry null.
 */
#include "ModuleLibraryFile.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

ModuleLibraryFile::ModuleLibraryFile(const char* path) {
#if defined(_WIN32)
    HMODULE module = LoadLibraryA(path);
    library = module;
    if (module != nullptr) {
        entry = reinterpret_cast<MakeModuleEntry>(
            reinterpret_cast<void*>(GetProcAddress(module, "makeModule")));
    }
#else
    // RTLD_NOW makes unresolved symbols fail the load rather than a later call.
    library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (library != nullptr) entry = reinterpret_cast<MakeModuleEntry>(dlsym(library, "makeModule"));
#endif
}

ModuleLibraryFile::~ModuleLibraryFile() {
    if (library == nullptr) return;
#if defined(_WIN32)
    FreeLibrary(static_cast<HMODULE>(library));
#else
    dlclose(library);
#endif
}
