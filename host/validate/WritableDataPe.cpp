/*
 * Lists the writable sections of the mapped PE module that holds an address, reading the headers
 * in place. The module handle comes from the address without a reference count change. Each
 * writable section's relative range is split around the import address table, and the names come
 * from the section headers, so the file argument is unused.
 */
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "WritableData.h"

namespace host {

std::vector<DataPiece> writableData(SymbolAddress inside, const std::string&) {
    HMODULE module = nullptr;
    if (!::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                              reinterpret_cast<LPCWSTR>(inside), &module))
        return {};
    const auto* base = reinterpret_cast<const std::byte*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    // The import address table, which the loader fills (and an import patcher may rewrite).
    const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IAT];
    const std::uintptr_t iatBegin = imports.VirtualAddress;
    const std::uintptr_t iatEnd = iatBegin + imports.Size;

    std::vector<DataPiece> pieces;
    const IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(nt);
    for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i, ++section) {
        if ((section->Characteristics & IMAGE_SCN_MEM_WRITE) == 0) continue;
        const char* name = reinterpret_cast<const char*>(section->Name);
        // A section name fills up to eight bytes and need not end in a NUL.
        const std::string sectionName(name, std::find(name, name + IMAGE_SIZEOF_SHORT_NAME, '\0'));
        const std::uintptr_t begin = section->VirtualAddress;
        // A VirtualSize of zero falls back to the raw data size.
        const std::uintptr_t end = begin + (section->Misc.VirtualSize != 0 ? section->Misc.VirtualSize
                                                                            : section->SizeOfRawData);
        const auto add = [&](std::uintptr_t from, std::uintptr_t to) {
            // Offsets are relative to the section start, and empty pieces are dropped. Section
            // [0x2000,0x3000) with IAT [0x2400,0x2600) gives offset 0 size 0x400 and offset 0x600
            // size 0xA00.
            if (to > from) pieces.push_back({sectionName, from - begin, base + from, to - from});
        };
        if (iatEnd <= begin || iatBegin >= end) {
            add(begin, end);
        } else {
            // An IAT that overlaps only one end leaves that call with to <= from, so it adds
            // nothing.
            add(begin, iatBegin);
            add(iatEnd, end);
        }
    }
    return pieces;
}

} // namespace host
