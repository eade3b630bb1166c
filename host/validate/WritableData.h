// The writable data of a loaded library as the system mapped it (data and bss: ELF segments
// loaded writable, PE sections marked writable), in pieces named by their sections, less what
// the system's loader itself writes there (lazy binding slots, the import address table).
// WritableDataElf.cpp and WritableDataPe.cpp hold the two formats.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "host/loader/SharedLibrary.h"

namespace host {

struct DataPiece {
    std::string section;            // ".bss"; a segment's number where the file names no section
    std::size_t sectionOffset = 0;  // where the piece begins in it
    const std::byte* start = nullptr;
    std::size_t size = 0;
};

// The pieces of the library image that `inside` points into; `utf8File` is its file (or a copy),
// for the section names. Empty when the image cannot be found.
std::vector<DataPiece> writableData(SymbolAddress inside, const std::string& utf8File);

} // namespace host
