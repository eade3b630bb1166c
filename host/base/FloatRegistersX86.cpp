// x86 and x86-64: MXCSR through the SSE intrinsics, the x87 control word through fnstcw/fldcw.
#include <xmmintrin.h>

#include "FloatRegisters.h"

namespace host {

const bool kFloatRegistersAvailable = true;

FloatRegisters readFloatRegisters() {
    FloatRegisters registers;
    registers.mxcsr = _mm_getcsr();
    std::uint16_t control = 0;
    asm volatile("fnstcw %0" : "=m"(control));
    registers.x87Control = control;
    return registers;
}

void writeFloatRegisters(const FloatRegisters& registers) {
    _mm_setcsr(registers.mxcsr);
    const std::uint16_t control = registers.x87Control;
    asm volatile("fldcw %0" : : "m"(control));
}

} // namespace host
