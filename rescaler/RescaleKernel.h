// The rescaler's per-sample clamp and linear mapping, separated from the module so that the
// kernel can be tested and timed on its own.
#pragma once

#include <cstdint>

// Every value the vector kernels use, repeated across the widest register (64 bytes): a kernel
// loads each as a whole vector, so a call pays no broadcasts and no spills of them (the 32-bit
// build has eight vector registers only).
inline constexpr int kWidestFloatLanes = 16;
inline constexpr int kWidestDoubleLanes = 8;
struct alignas(64) RescaleVectors {
    float lowIn[kWidestFloatLanes];
    float highIn[kWidestFloatLanes];
    float lowInResult[kWidestFloatLanes];
    float highInResult[kWidestFloatLanes];
    double lowInWide[kWidestDoubleLanes];
    double inGain[kWidestDoubleLanes];
    double tenth[kWidestDoubleLanes];
    double outGain[kWidestDoubleLanes];
    double lowOut[kWidestDoubleLanes];
};

// Everything that depends only on the bounds, worked out when they change.
struct RescaleFactors {
    float lowIn;
    float highIn;
    float lowOut;
    double inGain;  // 100 / (highIn - lowIn)
    double outGain; // float(highOut - lowOut) * 0.1f
    bool addLowOut; // lowOut compares unequal to zero (NaN included)
    // What a sample clamped to each bound maps to, so that a kernel can write it directly.
    float lowInResult;
    float highInResult;
    RescaleVectors lanes;
};

// 0.1 as the nearest 32-bit float, widened: the module's steps are 100 * 0.1f * 0.1f, not 1.
inline constexpr double kTenth = static_cast<double>(0.1f);
inline constexpr double kHundred = static_cast<double>(100.0f);

// True when the two input bounds compare equal or either is NaN: Output copies Input.
inline bool isPassThrough(float lowIn, float highIn) { return !(lowIn < highIn || lowIn > highIn); }

RescaleFactors makeRescaleFactors(float lowIn, float highIn, float lowOut, float highOut);

// [audio thread] out[i] = clamp-and-map(in[i]) for i in [0, count), in increasing order; `in`
// is never written. Runs the kernel chosen for this processor (KernelSelection.h); reads and
// writes nothing outside the block, allocates nothing. `out` may be `in` itself; an `out`
// that starts inside the block after `in` gets the one-sample-at-a-time order.
void rescaleSamples(const float* in, float* out, int count, const RescaleFactors& factors);

// The mapping of a sample already clamped, in the reference order of operations.
inline float mapClampedSample(float x, const RescaleFactors& f) {
    double y = ((static_cast<double>(x) - static_cast<double>(f.lowIn)) * f.inGain) * kTenth;
    y = y * f.outGain;
    if (f.addLowOut) y = y + static_cast<double>(f.lowOut);
    return static_cast<float>(y);
}

// One sample, the reference order of operations the kernels must match bit for bit.
inline float rescaleSample(float x, const RescaleFactors& f) {
    if (!(x >= f.lowIn)) {
        x = f.lowIn; // below the range, or NaN; the lower bound wins when the bounds are inverted
    } else if (x > f.highIn) {
        x = f.highIn;
    }
    return mapClampedSample(x, f);
}
