// Pointing a loaded Windows library's imports at functions of the host's own, by name: the
// real-time guard's way of seeing what a module DLL calls (RealtimeWindowsCalls.cpp).
#pragma once

#include <span>

namespace host::realtime_watch {

struct ImportHook {
    const char* name;  // the imported function, as the import table names it
    void* replacement; // what the library calls instead; it forwards to *original
    void** original;   // the function first found imported; set by patchImports
};

// Points every import of `module` (an HMODULE) named by a hook at its replacement, keeping
// the function it replaces in *original. An import of the same name that resolves elsewhere
// than *original (another C runtime) is left alone, so no call ever reaches the wrong one.
// Entries already patched stay as they are, so a library can be told of twice.
void patchImports(void* module, std::span<const ImportHook> hooks) noexcept;

} // namespace host::realtime_watch
