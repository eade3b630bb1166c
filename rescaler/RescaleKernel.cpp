#include "RescaleKernel.h"

#include "RescaleKernelVariants.h"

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
    f.lowInResult = mapClampedSample(lowIn, f);
    f.highInResult = mapClampedSample(highIn, f);
    return f;
}

void rescaleSamplesScalar(const float* in, float* out, int count, const RescaleFactors& f) {
    // A copy the stores cannot alias, so the factors stay in registers.
    const RescaleFactors factors = f;
    for (int i = 0; i < count; ++i) out[i] = rescaleSample(in[i], factors);
}

namespace {
// An output that starts inside the block after the input would be read back by later
// samples; vector kernels read ahead, so that case keeps the sample-by-sample order.
bool outputRunsIntoInput(const float* in, const float* out, int count) {
    const auto inStart = reinterpret_cast<std::uintptr_t>(in);
    const auto outStart = reinterpret_cast<std::uintptr_t>(out);
    return outStart > inStart &&
           outStart - inStart < static_cast<std::uintptr_t>(count) * sizeof(float);
}
} // namespace

void rescaleSamples(const float* in, float* out, int count, const RescaleFactors& factors) {
    if (count <= 0) return;
    if (outputRunsIntoInput(in, out, count)) {
        rescaleSamplesScalar(in, out, count, factors);
        return;
    }
    activeRescaleKernelFunction()(in, out, count, factors);
}
