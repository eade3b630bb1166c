// A dynamic library loaded by path (dlopen or LoadLibraryW), unloaded with the object.
#pragma once

#include <string>

namespace host {

// Any exported function; cast to its real type before calling.
using SymbolAddress = void (*)();

// Told of every library loaded, with the system's handle, before anything in it is called but
// its own initialisation: the real-time guard patches a Windows library's imports there, and
// again after the library has been unloaded and loaded anew. Set once at start-up, or null.
using LibraryLoadWatcher = void (*)(void* system) noexcept;
inline LibraryLoadWatcher libraryLoadWatcher = nullptr;

class SharedLibrary {
public:
    // `utf8Path` is taken as UTF-8 on every platform. Throws HostError when the file does not
    // exist or is not a library the system can load.
    explicit SharedLibrary(const std::string& utf8Path);
    ~SharedLibrary();
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    // Null when the library has no export of that name.
    SymbolAddress symbol(const char* name) const;
    // As given, UTF-8; lives as long as the library, for reports of calls into it.
    const std::string& path() const { return filePath; }

private:
    std::string filePath;
    void* system = nullptr; // dlopen handle or HMODULE; owned
};

} // namespace host
