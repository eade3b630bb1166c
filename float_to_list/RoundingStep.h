// How the float-to-list module turns a float into an integer.
#pragma once

#include <bit>
#include <cstdint>

// Pin "Rounding Mode"; any other value truncates.
enum class RoundingMode : int {
    Truncate = 0,
    RoundOff = 1,
    RoundUp = 2,
};

// Each mode is an offset subtracted before rounding to nearest-even. The exact bit patterns
// matter: they decide where the cases close to a boundary land.
inline constexpr double kTruncateOffset = std::bit_cast<double>(0x3FDFFFFFA0000000ull);
inline constexpr double kRoundOffOffset = std::bit_cast<double>(0xBE78000000000000ull);
inline constexpr double kRoundUpOffset = std::bit_cast<double>(0xBFDFFFFFE0000000ull);
static_assert(kTruncateOffset == 0.5 - 0x1.8p-24);
static_assert(kRoundOffOffset == -0x1.8p-24);
static_assert(kRoundUpOffset == -(0.5 - 0x1p-25));

double roundingOffsetFor(int roundingMode);

// x widened to double, minus `offset`, converted by the processor's round-to-nearest-even;
// out of the 32-bit range or NaN gives -2147483648 on every build.
std::int32_t roundStep(float x, double offset);
