/*
 * Walks a loaded image's import directory and rewrites, in place, each address slot whose import a
 * hook names so that it points at the hook's replacement. The first function found bound to a
 * hooked name becomes that hook's original; slots bound elsewhere or already replaced are passed
 * over.
 */
#include "RealtimeImportPatch.h"

#include <windows.h>

#include <cstring>

namespace host::realtime_watch {
namespace {
// A linear search by exact name; the first matching hook wins, and null means the import is not
// hooked.
const ImportHook* hookNamed(std::span<const ImportHook> hooks, const char* name) {
    for (const ImportHook& hook : hooks) {
        if (std::strcmp(hook.name, name) == 0) return &hook;
    }
    return nullptr;
}

// The address table may lie in a read-only section: opened for the one write, then closed.
void replaceEntry(ULONG_PTR* entry, void* function) noexcept {
    DWORD previous = 0;
    // If the page's protection cannot be changed, the entry is left as it was.
    if (::VirtualProtect(entry, sizeof *entry, PAGE_EXECUTE_READWRITE, &previous) == 0) return;
    *entry = reinterpret_cast<ULONG_PTR>(function);
    ::VirtualProtect(entry, sizeof *entry, previous, &previous);
}
} // namespace

void patchImports(void* module, std::span<const ImportHook> hooks) noexcept {
    auto* const base = static_cast<unsigned char*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    if (dos->e_magic != IMAGE_DOS_SIGNATURE) return;
    const auto* headers = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    if (headers->Signature != IMAGE_NT_SIGNATURE) return;
    const IMAGE_DATA_DIRECTORY& imports = headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (imports.VirtualAddress == 0) return;

    for (auto* library = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
         library->Name != 0; ++library) {
        // The name table; without one only the bound addresses are left, which name nothing.
        if (library->OriginalFirstThunk == 0) continue;
        const auto* names = reinterpret_cast<const IMAGE_THUNK_DATA*>(base + library->OriginalFirstThunk);
        auto* addresses = reinterpret_cast<IMAGE_THUNK_DATA*>(base + library->FirstThunk);
        // The name table and the address table run in step, entry n of one belonging to entry n of
        // the other, and both end at a zero entry.
        for (; names->u1.AddressOfData != 0; ++names, ++addresses) {
            // An import by ordinal carries no name for a hook to match.
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
            const auto* byName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            const ImportHook* hook = hookNamed(hooks, reinterpret_cast<const char*>(byName->Name));
            if (hook == nullptr) continue;
            void* const bound = reinterpret_cast<void*>(addresses->u1.Function);
            // A second patch of the same library finds the slot already at the replacement and
            // skips it, so the recorded original stays the first function found.
            if (bound == hook->replacement) continue;
            if (*hook->original == nullptr) *hook->original = bound;
            if (*hook->original != bound) continue;
            replaceEntry(&addresses->u1.Function, hook->replacement);
        }
    }
}

} // namespace host::realtime_watch
