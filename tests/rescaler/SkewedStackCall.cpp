#include "SkewedStackCall.h"

namespace {
struct SkewedCall {
    ProcessFunction function; // +0
    void* object;             // +4
    int sampleOffset;         // +8
    int sampleCount;          // +12
    int skew;                 // +16
};
} // namespace

#if defined(__i386__)

bool canSkewStack() { return true; }

void callWithSkewedStack(ProcessFunction function, void* object, int sampleOffset, int sampleCount,
                         int skew) {
    SkewedCall call{function, object, sampleOffset, sampleCount, skew};
    // Align, step down by the skew, push the three cdecl arguments (12 bytes after 4 of
    // padding), call, and put the stack back from edi, which the callee preserves.
    __asm__ volatile("movl %%esp, %%edi\n\t"
                     "andl $-16, %%esp\n\t"
                     "subl 16(%%esi), %%esp\n\t"
                     "subl $4, %%esp\n\t"
                     "pushl 12(%%esi)\n\t"
                     "pushl 8(%%esi)\n\t"
                     "pushl 4(%%esi)\n\t"
                     "call *(%%esi)\n\t"
                     "movl %%edi, %%esp\n\t"
                     :
                     : "S"(&call)
                     : "eax", "ecx", "edx", "edi", "memory", "cc", "xmm0", "xmm1", "xmm2", "xmm3",
                       "xmm4", "xmm5", "xmm6", "xmm7");
}

#else

bool canSkewStack() { return false; }

void callWithSkewedStack(ProcessFunction, void*, int, int, int) {}

#endif
