// Calls a process function with the stack off the 16-byte alignment GCC keeps, as a host built
// with another compiler may: 32-bit Windows promises only 4 bytes.
#pragma once

#include "framework/ModuleHandle.h"

// True where the call can be made (32-bit x86); elsewhere nothing is called.
bool canSkewStack();

// `skew` bytes (4, 8 or 12) below a 16-byte boundary at the call.
void callWithSkewedStack(ProcessFunction function, void* object, int sampleOffset, int sampleCount,
                         int skew);
