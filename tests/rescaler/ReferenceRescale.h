// The rescaler's block algorithm written out plainly, one sample at a time in doubles: the
// reference every kernel is compared against. Kept apart from the module's own code on
// purpose, so that a mistake shared by both cannot hide.
#pragma once

#include <cmath>
#include <cstring>

struct BlockBounds {
    float lowIn;
    float highIn;
    float lowOut;
    float highOut;
};

inline bool boundsPassThrough(const BlockBounds& b) {
    return b.lowIn == b.highIn || std::isnan(b.lowIn) || std::isnan(b.highIn);
}

// output[i] for i in [0, count), sample by sample in increasing order (so an output that runs
// into the input later in the block sees the values already written).
inline void referenceRescale(const float* input, float* output, int count, const BlockBounds& b) {
    if (count <= 0) return;
    if (boundsPassThrough(b)) {
        std::memmove(output, input, static_cast<std::size_t>(count) * sizeof(float));
        return;
    }
    const double hundred = 100.0f;
    const double tenth = 0.1f;
    const double inGain = hundred / (static_cast<double>(b.highIn) - static_cast<double>(b.lowIn));
    const float outSpan =
        static_cast<float>(static_cast<double>(b.highOut) - static_cast<double>(b.lowOut));
    const double outGain = static_cast<double>(outSpan) * tenth;
    for (int i = 0; i < count; ++i) {
        float x = input[i];
        if (!(x >= b.lowIn)) {
            x = b.lowIn;
        } else if (x > b.highIn) {
            x = b.highIn;
        }
        double y = static_cast<double>(x) - static_cast<double>(b.lowIn);
        y = y * inGain;
        y = y * tenth;
        y = y * outGain;
        if (b.lowOut != 0.0f) y = y + static_cast<double>(b.lowOut);
        output[i] = static_cast<float>(y);
    }
}
