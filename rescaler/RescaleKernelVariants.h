// The kernel built for each instruction set. Internal to the rescaler: callers go through
// rescaleSamples, tests through KernelSelection.h.
#pragma once

#include <atomic>
#include <cstdint>

#include "RescaleKernel.h"

#if defined(__i386__) || defined(__x86_64__)
#define RESCALE_KERNEL_X86 1
#else
#define RESCALE_KERNEL_X86 0
#endif

// The 32-bit host may call with a stack aligned to 4 bytes only; the vector kernels realign
// it on entry rather than trust it. (Spills wider than 16 bytes realign further themselves.)
#if defined(__i386__)
#define RESCALE_KERNEL_ENTRY __attribute__((force_align_arg_pointer))
#else
#define RESCALE_KERNEL_ENTRY
#endif

// A kernel copies the factors into registers for the call. The eight vector registers of the
// 32-bit build cannot hold them all with the samples, and a spilled copy costs a realigned stack
// and stores on every call: there the clamp's factors (the float ones) are read from the
// object's vectors where they are used instead.
#if defined(__x86_64__)
inline constexpr bool kClampFactorsInRegisters = true;
#else
inline constexpr bool kClampFactorsInRegisters = false;
#endif

// Same contract as rescaleSamples, with count > 0 and no forward overlap of `out` into `in`.
using RescaleKernelFn = void (*)(const float* in, float* out, int count, const RescaleFactors& f);

void rescaleSamplesScalar(const float* in, float* out, int count, const RescaleFactors& f);
#if RESCALE_KERNEL_X86
void rescaleSamplesSse2(const float* in, float* out, int count, const RescaleFactors& f);
void rescaleSamplesAvx2(const float* in, float* out, int count, const RescaleFactors& f);
void rescaleSamplesAvx512(const float* in, float* out, int count, const RescaleFactors& f);
#endif

// The kernel rescaleSamples runs now (KernelSelection.h); chooses nothing itself. A plain load,
// so that a call of a few samples pays no function call for it.
extern std::atomic<RescaleKernelFn> activeRescaleKernelEntry;
inline RescaleKernelFn activeRescaleKernelFunction() {
    return activeRescaleKernelEntry.load(std::memory_order_relaxed);
}

// An output that starts inside the block after the input would be read back by later
// samples; vector kernels read ahead, so that case keeps the sample-by-sample order.
inline bool outputRunsIntoInput(const float* in, const float* out, int count) {
    const auto inStart = reinterpret_cast<std::uintptr_t>(in);
    const auto outStart = reinterpret_cast<std::uintptr_t>(out);
    return outStart - inStart - 1 < static_cast<std::uintptr_t>(count) * sizeof(float) - 1;
}

// rescaleSamples for count > 0, inline for the module's per-block path.
inline void rescaleBlock(const float* in, float* out, int count, const RescaleFactors& factors) {
    if (outputRunsIntoInput(in, out, count)) [[unlikely]] {
        rescaleSamplesScalar(in, out, count, factors);
        return;
    }
    activeRescaleKernelFunction()(in, out, count, factors);
}
