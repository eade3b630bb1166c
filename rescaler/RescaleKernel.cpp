#include "RescaleKernel.h"

RescaleFactors makeRescaleFactors(float lowIn, float highIn, float lowOut, float highOut) {
    RescaleFactors f{};
    f.lowIn = lowIn;
    f.highIn = highIn;
    f.lowOut = lowOut;
    f.inGain = kHundred / (static_cast<double>(highIn) - static_cast<double>(lowIn));
    // The output span is rounded to float once, as the module always has.
    const float outSpan =
        static_cast<float>(static_cast<double>(highOut) - static_cast<double>(lowOut));
    f.outGain = static_cast<double>(outSpan) * kTenth;
    f.addLowOut = lowOut != 0.0f;
    return f;
}

void rescaleSamples(const float* in, float* out, int count, const RescaleFactors& factors) {
    for (int i = 0; i < count; ++i) out[i] = rescaleSample(in[i], factors);
}
