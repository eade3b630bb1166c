// 32-bit x86, where the ABI leaves the stack alignment to the caller.
#include "ShiftedStackCall.h"

// modhost_shifted_call(function, words, count, shift): the arguments are copied below a
// 16-byte boundary lowered by `shift`, so the callee finds its arguments (and, past its
// return address, its frame) misaligned by that much. esi, edi and ebp are callee-saved, so
// the frame is found again through ebp whatever the callee did.
extern "C" std::uintptr_t modhostShiftedCall(void* function, const std::uintptr_t* words, int count, int shift)
    asm("modhost_shifted_call");

asm(R"(
    .text
    .p2align 4
modhost_shifted_call:
    pushl %ebp
    movl %esp, %ebp
    pushl %esi
    pushl %edi
    movl 12(%ebp), %esi
    movl 16(%ebp), %ecx
    movl 20(%ebp), %edx
    leal 0(,%ecx,4), %eax
    movl %esp, %edi
    subl %eax, %edi
    andl $-16, %edi
    subl %edx, %edi
    addl %eax, %edi
    movl %edi, %esp
1:  testl %ecx, %ecx
    jz 2f
    decl %ecx
    pushl (%esi,%ecx,4)
    jmp 1b
2:  call *8(%ebp)
    leal -8(%ebp), %esp
    popl %edi
    popl %esi
    popl %ebp
    ret
)");

namespace host {

bool stackShiftAvailable() { return true; }

std::uintptr_t callWithStackShift(void* function, const std::uintptr_t* words, int count, int shift) {
    return modhostShiftedCall(function, words, count, shift);
}

} // namespace host
