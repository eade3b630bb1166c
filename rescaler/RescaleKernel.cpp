/*
 * Builds the bound-dependent factors once, including each value repeated across the widest vector
 * width, and runs the selected kernel over a block.
 */
#include "RescaleKernel.h"

#include "RescaleKernelVariants.h"

RescaleFactors makeRescaleFactors(float lowIn, float highIn, float lowOut, float highOut) {
    RescaleFactors f{};
    f.lowIn = lowIn;
    f.highIn = highIn;
    f.lowOut = lowOut;
    // The subtraction is done in double, so the float bounds' difference is exact before the
    // division.
    f.inGain = kHundred / (static_cast<double>(highIn) - static_cast<double>(lowIn));
    // The output span is rounded to float once, as the module always has.
    const float outSpan =
        static_cast<float>(static_cast<double>(highOut) - static_cast<double>(lowOut));
    f.outGain = static_cast<double>(outSpan) * kTenth;
    f.addLowOut = lowOut != 0.0f;
    // The bounds' results come from the same mapping, so a kernel that selects them for clamped
    // samples matches rescaleSample bit for bit.
    f.lowInResult = mapClampedSample(lowIn, f);
    f.highInResult = mapClampedSample(highIn, f);
    RescaleVectors& v = f.lanes;
    for (int i = 0; i < kWidestFloatLanes; ++i) {
        v.lowIn[i] = f.lowIn;
        v.highIn[i] = f.highIn;
        v.lowInResult[i] = f.lowInResult;
        v.highInResult[i] = f.highInResult;
    }
    for (int i = 0; i < kWidestDoubleLanes; ++i) {
        v.lowInWide[i] = static_cast<double>(f.lowIn);
        v.inGain[i] = f.inGain;
        v.tenth[i] = kTenth;
        v.outGain[i] = f.outGain;
        v.lowOut[i] = static_cast<double>(f.lowOut);
    }
    return f;
}

void rescaleSamplesScalar(const float* in, float* out, int count, const RescaleFactors& f) {
    // A copy the stores cannot alias, so the factors stay in registers.
    const RescaleFactors factors = f;
    for (int i = 0; i < count; ++i) out[i] = rescaleSample(in[i], factors);
}

void rescaleSamples(const float* in, float* out, int count, const RescaleFactors& factors) {
    // A zero or negative count writes nothing and never reaches the kernel.
    if (count <= 0) return;
    rescaleBlock(in, out, count, factors);
}
