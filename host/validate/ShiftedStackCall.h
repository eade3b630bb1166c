// Calls a cdecl function with the stack misaligned on purpose, as a host built by another
// compiler may call a module on 32-bit Windows, where the ABI promises only 4-byte alignment.
// ShiftedStackCallI386.cpp or ShiftedStackCallNone.cpp, chosen by CMake.
#pragma once

#include <cstdint>

namespace host {

// Whether the stack can be shifted here: only on 32-bit x86, where the ABI leaves alignment
// to the caller. Everywhere else the ABI fixes it at 16 bytes.
bool stackShiftAvailable();

// Calls `function` with the `count` words of `words` as its stack arguments (cdecl, at most 6)
// and the stack pointer at the call `shift` bytes (0, 4, 8 or 12) below a 16-byte boundary;
// answers what it returned in its integer register. Where stackShiftAvailable() is false,
// nothing is called and 0 answered.
std::uintptr_t callWithStackShift(void* function, const std::uintptr_t* words, int count, int shift);

} // namespace host
