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
// Each repetition runs whole blocks for about this long; the fastest repetition counts, as on
// a shared machine other work only ever adds time.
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

// Block calls that take about kRepetitionSeconds: doubled until a quarter of that is reached.
long calibrate(BenchSubject& subject, LONGLONG frequency) {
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
    return blocks * 4;
}

double timeOnce(BenchSubject& subject, long blocks, int blockSize, LONGLONG frequency) {
    const LONGLONG start = now();
    for (long i = 0; i < blocks; ++i) {
        subject.runBlock();
        clobberMemory();
    }
    const double elapsed = seconds(now() - start, frequency);
    return elapsed * kNanosecondsPerSecond / (static_cast<double>(blocks) * blockSize);
}

struct TimedSubject {
    const BenchVariant* variant;
    InputKind kind;
    std::unique_ptr<BenchSubject> subject;
    long blocks = 0;
    double fastest = 0.0;
};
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
    for (int blockSize : kBenchBlockSizes) {
        std::vector<std::unique_ptr<BenchWorkload>> workloads;
        std::vector<TimedSubject> subjects;
        for (InputKind kind : kInputKinds) {
            workloads.push_back(std::make_unique<BenchWorkload>(kind, blockSize));
            for (const BenchVariant& variant : variants) {
                const std::string name = std::string(inputKindName(kind)) + "/" +
                                         std::to_string(blockSize) + "/" + variant.name;
                if (name.find(filter) == std::string::npos) continue;
                auto subject = std::make_unique<BenchSubject>(variant, *workloads.back());
                if (!subject->ready()) {
                    std::fprintf(stderr, "%s: %s\n", variant.name.c_str(),
                                 subject->failure().c_str());
                    continue;
                }
                const long blocks = calibrate(*subject, frequency.QuadPart);
                subjects.push_back({&variant, kind, std::move(subject), blocks, 0.0});
            }
        }
        // Repetitions take every variant on every input of this size in turn, so that a moment
        // of load on a shared machine falls on all of them alike; the fastest repetition counts.
        for (int repetition = 0; repetition < kRepetitions; ++repetition) {
            for (TimedSubject& timed : subjects) {
                timed.subject->select();
                const double ns =
                    timeOnce(*timed.subject, timed.blocks, blockSize, frequency.QuadPart);
                if (repetition == 0 || ns < timed.fastest) timed.fastest = ns;
            }
        }
        for (TimedSubject& timed : subjects) {
            hostRequests += timed.subject->hostRequests();
            std::printf("%-14s %8d  %-24s %8.3f ns/sample\n", inputKindName(timed.kind),
                        blockSize, timed.variant->name.c_str(), timed.fastest);
            table.add(timed.variant->name, timed.kind, blockSize, timed.fastest);
        }
        std::fflush(stdout);
    }
    table.print(stdout, "Rescaler, 32-bit Windows build under Wine (rescaler_core and the .dll), "
                        "QueryPerformanceCounter");
    std::printf("\nhost requests made while processing: %d\n", hostRequests);
    return hostRequests == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}
