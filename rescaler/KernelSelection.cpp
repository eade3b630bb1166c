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

// The plain loop until the choice is made, so that a block processed before then still runs
// (RescalerAudio makes the choice when it opens). Only ever stores entries of kKernels.
std::atomic<const KernelEntry*> activeKernel{&kKernels[static_cast<int>(KernelIsa::Scalar)]};
// Set by the first choice, made or forced; a later object's open keeps it.
std::atomic<bool> kernelChosen{false};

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

void activate(const KernelEntry& entry) {
    activeKernel.store(&entry, std::memory_order_relaxed);
    activeRescaleKernelEntry.store(entry.function, std::memory_order_relaxed);
}

KernelIsa bestFor(const KernelCpuFeatures& cpu) {
    // Twice the lanes of AVX2 for the same conversions; but on the first AVX-512 processors
    // the 512-bit arithmetic slows the whole core (and the host with it), so not there.
    if (cpu.avx512f && cpu.avx512AtFullClock) return KernelIsa::Avx512;
    if (cpu.avx2) return KernelIsa::Avx2;
    if (cpu.sse2) return KernelIsa::Sse2;
    return KernelIsa::Scalar;
}
} // namespace

// The function of activeKernel, apart so that a block reads it with one load.
std::atomic<RescaleKernelFn> activeRescaleKernelEntry{&rescaleSamplesScalar};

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

void chooseRescaleKernel() {
    if (kernelChosen.load(std::memory_order_acquire)) return;
    // Racing first opens all store the same entry.
    activate(entryFor(bestRescaleKernel()));
    kernelChosen.store(true, std::memory_order_release);
}

bool rescaleKernelChosen() { return kernelChosen.load(std::memory_order_acquire); }

void forgetRescaleKernelChoice() {
    activate(entryFor(KernelIsa::Scalar));
    kernelChosen.store(false, std::memory_order_release);
}

bool setRescaleKernel(KernelIsa isa) {
    if (!isKernelAvailable(isa)) return false;
    activate(entryFor(isa));
    kernelChosen.store(true, std::memory_order_release);
    return true;
}

KernelIsa activeRescaleKernel() { return activeKernel.load(std::memory_order_relaxed)->isa; }
