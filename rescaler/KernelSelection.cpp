#include "KernelSelection.h"

#include <atomic>

#include "KernelCpuFeatures.h"
#include "RescaleKernelVariants.h"

namespace {
struct KernelEntry {
    KernelIsa isa;
    RescaleKernelFn function;
};

// Indexed by KernelIsa; the entries a platform lacks stay without a function.
constexpr KernelEntry kKernels[kKernelIsaCount] = {
    {KernelIsa::Scalar, &rescaleSamplesScalar},
#if RESCALE_KERNEL_X86
    {KernelIsa::Sse2, &rescaleSamplesSse2},
    {KernelIsa::Avx2, &rescaleSamplesAvx2},
    {KernelIsa::Avx512, &rescaleSamplesAvx512},
#endif
};

#if RESCALE_KERNEL_X86
constexpr bool indexedByIsa() {
    for (int i = 0; i < kKernelIsaCount; ++i) {
        if (static_cast<int>(kKernels[i].isa) != i) return false;
    }
    return true;
}
static_assert(indexedByIsa());
#endif

// Null until the first block or the first forced choice. Racing first uses all store the same
// entry, so a plain atomic store is enough: no lock on the audio path.
std::atomic<const KernelEntry*> activeKernel{nullptr};

bool supports(const KernelCpuFeatures& cpu, KernelIsa isa) {
    switch (isa) {
    case KernelIsa::Scalar: return true;
#if RESCALE_KERNEL_X86
    case KernelIsa::Sse2: return cpu.sse2;
    case KernelIsa::Avx2: return cpu.avx2;
    case KernelIsa::Avx512: return cpu.avx512f;
#endif
    default: return false;
    }
}

const KernelEntry& entryFor(KernelIsa isa) { return kKernels[static_cast<int>(isa)]; }

KernelIsa bestFor(const KernelCpuFeatures& cpu) {
    // Twice the lanes of AVX2 for the same conversions; but on the first AVX-512 processors
    // the 512-bit arithmetic slows the whole core (and the host with it), so not there.
    if (cpu.avx512f && cpu.avx512AtFullClock) return KernelIsa::Avx512;
    if (cpu.avx2) return KernelIsa::Avx2;
    if (cpu.sse2) return KernelIsa::Sse2;
    return KernelIsa::Scalar;
}

const KernelEntry& chooseBest() {
    const KernelEntry& best = entryFor(bestFor(detectKernelCpuFeatures()));
    activeKernel.store(&best, std::memory_order_relaxed);
    return best;
}
} // namespace

std::vector<KernelIsa> availableKernels() {
    const KernelCpuFeatures cpu = detectKernelCpuFeatures();
    std::vector<KernelIsa> kernels;
    for (const KernelEntry& entry : kKernels) {
        if (entry.function != nullptr && supports(cpu, entry.isa)) kernels.push_back(entry.isa);
    }
    return kernels;
}

bool isKernelAvailable(KernelIsa isa) {
    const int index = static_cast<int>(isa);
    if (index < 0 || index >= kKernelIsaCount || kKernels[index].function == nullptr) return false;
    return supports(detectKernelCpuFeatures(), isa);
}

KernelIsa bestRescaleKernel() { return bestFor(detectKernelCpuFeatures()); }

bool setRescaleKernel(KernelIsa isa) {
    if (!isKernelAvailable(isa)) return false;
    activeKernel.store(&entryFor(isa), std::memory_order_relaxed);
    return true;
}

KernelIsa activeRescaleKernel() {
    const KernelEntry* entry = activeKernel.load(std::memory_order_relaxed);
    return entry != nullptr ? entry->isa : chooseBest().isa;
}

RescaleKernelFn activeRescaleKernelFunction() {
    const KernelEntry* entry = activeKernel.load(std::memory_order_relaxed);
    return entry != nullptr ? entry->function : chooseBest().function;
}
