#include "KernelCpuFeatures.h"

#include <cstdint>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>

namespace {
constexpr unsigned kLeaf1EdxSse2 = 1u << 26;
constexpr unsigned kLeaf1EcxOsxsave = 1u << 27;
constexpr unsigned kLeaf1EcxAvx = 1u << 28;
constexpr unsigned kLeaf7EbxAvx2 = 1u << 5;
constexpr unsigned kLeaf7EbxAvx512f = 1u << 16;
constexpr unsigned kLeaf7EcxAvx512Vbmi2 = 1u << 6;

// XCR0 bits the system sets when it saves the register state on a context switch.
constexpr std::uint64_t kXcr0SseAndAvx = 0x6; // XMM and upper YMM halves
constexpr std::uint64_t kXcr0Avx512 = 0xE0;   // opmask, upper ZMM halves, ZMM16-31

std::uint64_t readXcr0() {
    std::uint32_t low = 0;
    std::uint32_t high = 0;
    // xgetbv by its encoding, so the file needs no -mxsave.
    __asm__ volatile(".byte 0x0f, 0x01, 0xd0" : "=a"(low), "=d"(high) : "c"(0));
    return (static_cast<std::uint64_t>(high) << 32) | low;
}
} // namespace

KernelCpuFeatures detectKernelCpuFeatures() {
    KernelCpuFeatures features;
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return features;
    features.sse2 = (edx & kLeaf1EdxSse2) != 0;
    // xgetbv exists only once the system has turned on OSXSAVE.
    if ((ecx & kLeaf1EcxOsxsave) == 0 || (ecx & kLeaf1EcxAvx) == 0) return features;
    const std::uint64_t xcr0 = readXcr0();
    if ((xcr0 & kXcr0SseAndAvx) != kXcr0SseAndAvx) return features;

    unsigned leaf7Ebx = 0;
    unsigned leaf7Ecx = 0;
    if (__get_cpuid_count(7, 0, &eax, &leaf7Ebx, &leaf7Ecx, &edx)) {
        features.avx2 = (leaf7Ebx & kLeaf7EbxAvx2) != 0;
        features.avx512f =
            (leaf7Ebx & kLeaf7EbxAvx512f) != 0 &&
            (xcr0 & (kXcr0SseAndAvx | kXcr0Avx512)) == (kXcr0SseAndAvx | kXcr0Avx512);
        features.avx512AtFullClock = features.avx512f && (leaf7Ecx & kLeaf7EcxAvx512Vbmi2) != 0;
    }
    return features;
}

#else

KernelCpuFeatures detectKernelCpuFeatures() { return {}; }

#endif
