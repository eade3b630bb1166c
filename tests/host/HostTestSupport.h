// Shared bits of the host tests: library file names, float bits, the loaded rescaler.
#pragma once

#include <bit>
#include <cstdint>
#include <string>

#include "host/loader/ModuleLibrary.h"

namespace hosttest {

inline std::uint32_t bits(float value) { return std::bit_cast<std::uint32_t>(value); }
inline float fromBits(std::uint32_t word) { return std::bit_cast<float>(word); }

// Loaded once per test program; instances keep the code loaded on their own.
inline const host::ModuleLibrary& rescaler() {
    static const host::ModuleLibrary library(RESCALER_LIBRARY);
    return library;
}

} // namespace hosttest
