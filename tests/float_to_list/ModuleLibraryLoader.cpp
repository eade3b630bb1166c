/*
 * Loads the module library from the folder the tests run in, looks up its two exports by name, and
 * unloads it on destruction. The constructor loads and binds; symbol returns null and records the
 * latest failure in error. zorloTarnel keeps one loader for the whole run, loaded on its first
 * call.
 */
#include "ModuleLibraryLoader.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <dlfcn.h>
#endif

ModuleLibraryLoader::ModuleLibraryLoader(const std::string& fileName) {
#if defined(_WIN32)
    // The tests run from the folder the libraries are built into.
    const std::wstring wide(fileName.begin(), fileName.end());
    library = reinterpret_cast<void*>(LoadLibraryW(wide.c_str()));
#else
    // The ./ prefix makes dlopen look in the current folder rather than the library search path;
    // RTLD_NOW resolves every symbol at load, so a missing dependency fails here.
    library = dlopen(("./" + fileName).c_str(), RTLD_NOW | RTLD_LOCAL);
#endif
    if (library == nullptr) {
        error = "cannot load '" + fileName + "'";
        return;
    }
    getModuleProperties = reinterpret_cast<GetModulePropertiesFn>(symbol("getModuleProperties"));
    makeModule = reinterpret_cast<MakeModuleFn>(symbol("makeModule"));
}

ModuleLibraryLoader::~ModuleLibraryLoader() {
    // A failed load leaves nothing to free.
    if (library == nullptr) return;
#if defined(_WIN32)
    FreeLibrary(reinterpret_cast<HMODULE>(library));
#else
    dlclose(library);
#endif
}

void* ModuleLibraryLoader::symbol(const char* name) {
    if (library == nullptr) return nullptr;
#if defined(_WIN32)
    auto* address =
        reinterpret_cast<void*>(GetProcAddress(reinterpret_cast<HMODULE>(library), name));
#else
    void* address = dlsym(library, name);
#endif
    // error keeps only the latest failure; a later successful lookup does not clear it.
    if (address == nullptr) error = std::string("no export '") + name + "'";
    return address;
}

ModuleLibraryLoader& zorloTarnel() {
    static ModuleLibraryLoader library(FLOAT_TO_LIST_LIBRARY);
    return library;
}
