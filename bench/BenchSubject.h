// One thing being timed on one workload: memcpy of the same bytes, the scalar loop, or the
// rescaler's process function called as the host calls it (AudioInstance::process), from the
// real library or from rescaler_core with one kernel forced.
#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "BenchTable.h"
#include "BenchWorkload.h"
#include "ScalarRescaleLoop.h"
#include "host/loader/ModuleLibrary.h"
#include "rescaler/KernelIsa.h"
#include "tests/support/HostedRescaler.h"

// ModuleDirect calls the library's process function through its handle as any host does, without
// the reference host's bookkeeping around each call (range checks, the crash-attribution mark),
// so that short blocks time the module and not modhost.
enum class SubjectKind { Memcpy, ScalarLoop, Module, ModuleDirect };

struct BenchVariant {
    std::string name;
    SubjectKind kind;
    const host::ModuleLibrary* library = nullptr; // Module only: null for rescaler_core
    bool forceKernel = false;                     // rescaler_core only: the library picks its own
    KernelIsa kernel = KernelIsa::Scalar;
};

// The real library, loaded as the host loads it; null, with the reason on standard error, when
// it does not load: then only rescaler_core is timed.
std::unique_ptr<host::ModuleLibrary> loadBenchLibrary(const char* path);

// memcpy, the scalar loop, the library's module when `library` is given, then the core's
// module with each kernel this machine runs.
std::vector<BenchVariant> benchVariants(const host::ModuleLibrary* library);

// Keeps the processor busy for a moment first, so that the first cases are not timed while
// its clock is still rising.
void warmUpProcessor();

class BenchSubject {
public:
    BenchSubject(const BenchVariant& variant, BenchWorkload& workload);

    bool ready() const { return hosted == nullptr ? !needsModule() : hosted->valid(); }
    // Why the module could not be made or run, when it could not.
    const std::string& failure() const { return hosted->failure(); }
    int hostRequests() const { return hosted ? hosted->hostRequests() : 0; }

    // Makes this subject's kernel the active one again, when it forces one: the choice is the
    // process's, so subjects timed in turn each force theirs before they run.
    void select() const;

    // One block of the workload's size.
    void runBlock() {
        switch (kind) {
        case SubjectKind::Memcpy:
            std::memcpy(workload.output.data(), workload.input.data(), bytes);
            break;
        case SubjectKind::ScalarLoop:
            scalarRescaleLoop(workload.pinBuffer(0), workload.pinBuffer(1), workload.pinBuffer(2),
                              workload.pinBuffer(3), workload.pinBuffer(4), workload.output.data(),
                              count);
            break;
        case SubjectKind::Module: hosted->process(0, count); break;
        case SubjectKind::ModuleDirect: direct(directObject, 0, count); break;
        }
    }

private:
    bool needsModule() const { return kind == SubjectKind::Module || kind == SubjectKind::ModuleDirect; }

    SubjectKind kind;
    BenchWorkload& workload;
    int count;
    std::size_t bytes;
    std::unique_ptr<HostedRescaler> hosted;
    ProcessFunction direct = nullptr; // ModuleDirect: handle word 6 and its object
    void* directObject = nullptr;
    bool forceKernel = false;
    KernelIsa kernel = KernelIsa::Scalar;
};
