// The instruction sets the rescale kernel is built for, from the plain loop upwards.
#pragma once

enum class KernelIsa : int {
    Scalar = 0, // one sample at a time; the fallback for overlapping buffers
    Sse2 = 1,   // the baseline of the 32-bit library
    Avx2 = 2,
    Avx512 = 3, // AVX-512F
};

inline constexpr int kKernelIsaCount = 4;

inline const char* kernelIsaName(KernelIsa isa) {
    switch (isa) {
    case KernelIsa::Scalar: return "scalar";
    case KernelIsa::Sse2: return "sse2";
    case KernelIsa::Avx2: return "avx2";
    case KernelIsa::Avx512: return "avx512";
    }
    return "?";
}
