// Calling convention and symbol visibility at the host boundary.
#pragma once

#include <cstdint>

// Every function that crosses the boundary is a plain cdecl function, as the host expects.
#if defined(_WIN32) && !defined(_WIN64)
#define MODULE_ABI __cdecl
#else
#define MODULE_ABI
#endif

#if defined(_WIN32)
#define MODULE_EXPORT __declspec(dllexport)
#else
#define MODULE_EXPORT __attribute__((visibility("default")))
#endif

// The records are laid out for the 32-bit host; these checks hold only there. On a platform
// with wider addresses the address words widen to pointers and keep their order.
#if UINTPTR_MAX == 0xFFFFFFFFu
#define MODULE_ABI_32BIT 1
#else
#define MODULE_ABI_32BIT 0
#endif

struct ModuleHandle;

// Answers of the boundary may be addresses (buffers, texts, the opcode-13 record), so they
// are address-wide: a 32-bit int on the 32-bit host.
using HostResult = std::intptr_t;

// The host's single entry for every request a module object makes. `handle` is the
// caller's own handle; integers travel in `value`, floats in `opt`, addresses in `ptr`.
using HostCallback = HostResult(MODULE_ABI*)(ModuleHandle* handle, int opcode, int index, int value,
                                      void* ptr, float opt);

// Dispatch entry stored in both handle layouts: host requests to one module object.
using DispatchEntry = HostResult(MODULE_ABI*)(ModuleHandle* handle, int opcode, int index, int value,
                                       void* ptr, float opt);
