// One pin's value as the host keeps it, whatever the pin's data type.
#pragma once

#include <cstdint>

#include "framework/PinProperties.h"

namespace host {

struct PinValue {
    std::int32_t integer = 0;   // list (widened from 16 bits), boolean (0 or 1) and integer pins
    float real = 0.0f;          // float pins; audio pins: the constant the host last filled in
    std::uintptr_t address = 0; // audio pins: address of the sample buffer

    static PinValue ofInteger(std::int32_t v) { return PinValue{v, 0.0f, 0}; }
    static PinValue ofFloat(float v) { return PinValue{0, v, 0}; }
};

// Float and audio pins keep their value in `real`; every other type in `integer`.
inline bool holdsReal(PinDataType type) { return type == PinDataType::Float || type == PinDataType::Audio; }

// What an audio-side object sent with request 0 (transmit).
struct Transmission {
    int pin = -1;
    int plug = -1;
    std::int32_t state = 0; // PlugState
    std::int32_t clock = 0; // sample clock the module gave
    PinValue value;         // read from the pin's member during the request
};

} // namespace host
