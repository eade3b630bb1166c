// The benchmark suite in the 32-bit Windows build: the same variants and workloads as the
// native suite, timed with QueryPerformanceCounter, with the real "Vintu Rescaler.dll" loaded
// as the host loads it.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "BenchSubject.h"
#include "BenchTable.h"

namespace {
constexpr double kNanosecondsPerSecond = 1e9;
// Each repetition runs whole blocks for at least this long; the fastest repetition counts, as
// on a shared machine other work only ever adds time.
constexpr double kRepetitionSeconds = 0.002;
constexpr int kRepetitions = 41;

double seconds(LONGLONG ticks, LONGLONG frequency) {
    return static_cast<double>(ticks) / static_cast<double>(frequency);
}

LONGLONG now() {
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return counter.QuadPart;
}

// Keeps the compiler from dropping or merging blocks whose output nobody reads.
void clobberMemory() { asm volatile("" : : : "memory"); }

double timeNsPerSample(BenchSubject& subject, int blockSize, LONGLONG frequency) {
    // Calibrate: double the block count until one run lasts long enough to time.
    long blocks = 1;
    for (;;) {
        const LONGLONG start = now();
        for (long i = 0; i < blocks; ++i) {
            subject.runBlock();
            clobberMemory();
        }
        if (seconds(now() - start, frequency) >= kRepetitionSeconds / 4) break;
        blocks *= 2;
    }
    blocks *= 4;
    std::vector<double> perSample;
    for (int repetition = 0; repetition < kRepetitions; ++repetition) {
        const LONGLONG start = now();
        for (long i = 0; i < blocks; ++i) {
            subject.runBlock();
            clobberMemory();
        }
        const double elapsed = seconds(now() - start, frequency);
        perSample.push_back(elapsed * kNanosecondsPerSecond /
                            (static_cast<double>(blocks) * blockSize));
    }
    return *std::min_element(perSample.begin(), perSample.end());
}
} // namespace

int main(int argc, char** argv) {
    // An optional argument keeps only the cases whose "kind/size/variant" name contains it,
    // as --benchmark_filter does natively (but a plain substring).
    const std::string filter = argc > 1 ? argv[1] : "";
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);

    const std::unique_ptr<host::ModuleLibrary> library = loadBenchLibrary(RESCALER_LIBRARY);
    const std::vector<BenchVariant> variants = benchVariants(library.get());

    warmUpProcessor();
    BenchTable table;
    int hostRequests = 0;
    for (InputKind kind : kInputKinds) {
        for (int blockSize : kBenchBlockSizes) {
            BenchWorkload workload(kind, blockSize);
            for (const BenchVariant& variant : variants) {
                const std::string name = std::string(inputKindName(kind)) + "/" +
                                         std::to_string(blockSize) + "/" + variant.name;
                if (name.find(filter) == std::string::npos) continue;
                BenchSubject subject(variant, workload);
                if (!subject.ready()) {
                    std::fprintf(stderr, "%s: %s\n", variant.name.c_str(),
                                 subject.failure().c_str());
                    continue;
                }
                const double ns = timeNsPerSample(subject, blockSize, frequency.QuadPart);
                hostRequests += subject.hostRequests();
                std::printf("%-14s %8d  %-20s %8.3f ns/sample\n", inputKindName(kind), blockSize,
                            variant.name.c_str(), ns);
                std::fflush(stdout);
                table.add(variant.name, kind, blockSize, ns);
            }
        }
    }
    table.print(stdout, "Rescaler, 32-bit Windows build under Wine (rescaler_core and the .dll), "
                        "QueryPerformanceCounter");
    std::printf("\nhost requests made while processing: %d\n", hostRequests);
    return hostRequests == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}
