/*
 * Builds the list of timed variants and turns one variant plus one workload into a block runner.
 * Each variant from benchVariants becomes a BenchSubject; module subjects build a HostedRescaler
 * over the workload's six pin buffers, and forced-kernel subjects set the process-wide kernel when
 * constructed and again through select() before each timed run.
 */
#include "BenchSubject.h"

#include <chrono>
#include <cstdio>

#include "host/loader/HostError.h"
#include "rescaler/KernelSelection.h"

namespace {
constexpr std::chrono::milliseconds kWarmUp{500};
constexpr int kWarmUpBlock = 1024;
} // namespace

std::unique_ptr<host::ModuleLibrary> loadBenchLibrary(const char* path) {
    try {
        return std::make_unique<host::ModuleLibrary>(path);
    } catch (const host::HostError& error) {
        std::fprintf(stderr, "%s; timing rescaler_core only\n", error.what());
        return nullptr;
    }
}

std::vector<BenchVariant> benchVariants(const host::ModuleLibrary* library) {
    std::vector<BenchVariant> variants;
    variants.push_back({kMemcpyVariantName, SubjectKind::Memcpy});
    variants.push_back({kScalarLoopVariantName, SubjectKind::ScalarLoop});
    if (library != nullptr) {
        variants.push_back({"module, library (auto)", SubjectKind::Module, library});
        variants.push_back({"module, library, direct", SubjectKind::ModuleDirect, library});
    }
    // One core variant per kernel this machine runs, each forcing its kernel and with no library.
    for (KernelIsa isa : availableKernels()) {
        variants.push_back({std::string("module, ") + kernelIsaName(isa), SubjectKind::Module,
                            nullptr, true, isa});
    }
    return variants;
}

BenchSubject::BenchSubject(const BenchVariant& variant, BenchWorkload& work)
    : kind(variant.kind), workload(work), count(work.sampleCount()),
      bytes(static_cast<std::size_t>(work.sampleCount()) * sizeof(float)),
      forceKernel(variant.forceKernel), kernel(variant.kernel) {
    // Memcpy and the scalar loop need only the workload; bytes is count floats, e.g. 4096 bytes
    // for 1024 samples of 4-byte floats.
    if (!needsModule()) return;
    // The forced kernel is active before the object is made.
    select();
    float* buffers[kRescalerPinCount];
    for (int pin = 0; pin < kRescalerPinCount; ++pin) buffers[pin] = workload.pinBuffer(pin);
    hosted = variant.library != nullptr
                 ? std::make_unique<HostedRescaler>(*variant.library, buffers, count)
                 : std::make_unique<HostedRescaler>(buffers, count);
    // Pointer and object are taken only from a valid module; otherwise ready() reports false and
    // the runners skip the subject.
    if (kind == SubjectKind::ModuleDirect && hosted->valid()) {
        direct = hosted->processFunction();
        directObject = hosted->object();
    }
}

void BenchSubject::select() const {
    if (forceKernel) setRescaleKernel(kernel);
}

void warmUpProcessor() {
    BenchWorkload workload(InputKind::InRange, kWarmUpBlock);
    BenchSubject subject({kScalarLoopVariantName, SubjectKind::ScalarLoop}, workload);
    const auto end = std::chrono::steady_clock::now() + kWarmUp;
    while (std::chrono::steady_clock::now() < end) subject.runBlock();
}
