// Random bounds and samples for the differential test, weighted towards the values where a
// kernel can go wrong: NaN (with payloads), infinities, signed zeros, denormals, the bounds
// themselves and their neighbours, equal, inverted, tiny and huge ranges.
#pragma once

#include <cstdint>

#include "ReferenceRescale.h"

class SampleSource {
public:
    explicit SampleSource(std::uint64_t seed) : state(seed) {}

    BlockBounds bounds();
    float sample(const BlockBounds& b);
    // A block length: 0, short ones around the vector widths, and up to a few thousand.
    int count(int longest);
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }

    // Any 32-bit pattern: every NaN payload, denormal and infinity can come up.
    float anyBits();
    float special();
    // Sign, a binary exponent in [-24, 24] and a random mantissa.
    float ordinary();

private:
    std::uint64_t next();
    double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
    bool chance(double p) { return unit() < p; }

    std::uint64_t state;
};
