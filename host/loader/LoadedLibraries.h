// Where the libraries loaded now lie in memory, so that a crash on a thread no marked call runs
// on (one a library started itself) can still be blamed on the library whose code crashed.
// Noted as libraries load and unload; read from a crash handler without a lock or an allocation.
#pragma once

#include <cstdint>

namespace host {

struct AddressRange {
    std::uintptr_t start = 0;
    std::uintptr_t end = 0; // one past the last byte
};

// `path` must live until noteUnloadedLibrary(path). Libraries past the table's room are not
// noted; crashes in them are told as before, without a library's name.
void noteLoadedLibrary(const char* path, AddressRange range) noexcept;
void noteUnloadedLibrary(const char* path) noexcept;

// The path of the loaded library whose image holds `address`; null when none does.
const char* libraryHolding(std::uintptr_t address) noexcept;

} // namespace host
