// What the processor and the operating system together let the kernels use.
#pragma once

struct KernelCpuFeatures {
    bool sse2 = false;
    bool avx2 = false;    // the processor has it and the system saves the 256-bit registers
    bool avx512f = false; // the processor has it and the system saves the 512-bit state
    // 512-bit arithmetic runs without lowering the clock much (Ice Lake, Zen 4 and later).
    // Told apart by AVX512-VBMI2, which those have and the earlier AVX-512 processors lack.
    bool avx512AtFullClock = false;
};

// Asks the processor (cpuid) and the system (xgetbv). Costly under virtualisation: call once.
KernelCpuFeatures detectKernelCpuFeatures();
