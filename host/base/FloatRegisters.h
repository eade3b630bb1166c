// The floating-point control registers of the processor: on x86 the control bits of MXCSR
// and the x87 control word. FloatRegistersX86.cpp or FloatRegistersNone.cpp, chosen by CMake.
#pragma once

#include <cstdint>

namespace host {

struct FloatRegisters {
    std::uint32_t mxcsr = 0;      // the whole register, sticky flags included
    std::uint16_t x87Control = 0; // the whole control word
};

// Whether this processor has them (x86 and x86-64); elsewhere reading gives zeros and writing
// does nothing.
extern const bool kFloatRegistersAvailable;

FloatRegisters readFloatRegisters();
void writeFloatRegisters(const FloatRegisters& registers);

} // namespace host
