// The native benchmark suite: Google Benchmark times every variant on every workload, then a
// table gives ns per sample and the ratios to memcpy, to the scalar loop and to the in-range
// case.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "BenchSubject.h"
#include "BenchTable.h"

namespace {
constexpr const char* kNsPerSample = "ns_per_sample";
constexpr double kNanosecondsPerSecond = 1e9;
// The table takes the fastest repetition: on a shared machine other work only ever adds time.
constexpr const char* kFastest = "min";

struct CaseKey {
    std::string variant;
    InputKind kind;
    int blockSize;
};

// Workloads are built once and shared by every variant, so all time the same samples.
BenchWorkload& workloadFor(InputKind kind, int blockSize) {
    static std::map<std::pair<int, int>, std::unique_ptr<BenchWorkload>> workloads;
    auto& slot = workloads[{static_cast<int>(kind), blockSize}];
    if (!slot) slot = std::make_unique<BenchWorkload>(kind, blockSize);
    return *slot;
}

int hostRequestsWhileProcessing = 0;

void timeSubject(benchmark::State& state, const BenchVariant& variant, InputKind kind,
                 int blockSize) {
    BenchWorkload& workload = workloadFor(kind, blockSize);
    BenchSubject subject(variant, workload);
    if (!subject.ready()) {
        state.SkipWithError(subject.failure().c_str());
        return;
    }
    for (auto _ : state) {
        subject.runBlock();
        benchmark::ClobberMemory();
    }
    hostRequestsWhileProcessing += subject.hostRequests();
    // Inverted rate of samples per second, scaled: nanoseconds per sample.
    state.counters[kNsPerSample] = benchmark::Counter(
        static_cast<double>(state.iterations()) * blockSize / kNanosecondsPerSecond,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Prints as the console reporter does and keeps each case's fastest repetition for the table.
class TableReporter : public benchmark::ConsoleReporter {
public:
    explicit TableReporter(std::map<std::string, CaseKey> keys) : cases(std::move(keys)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            const bool fastest =
                run.run_type == Run::RT_Aggregate && run.aggregate_name == kFastest;
            const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            if (!fastest && !single) continue;
            const auto key = cases.find(run.run_name.function_name);
            const auto counter = run.counters.find(kNsPerSample);
            if (key == cases.end() || counter == run.counters.end()) continue;
            table.add(key->second.variant, key->second.kind, key->second.blockSize,
                      counter->second.value);
        }
    }

    BenchTable table;

private:
    std::map<std::string, CaseKey> cases;
};

// Defaults that keep the whole suite to a few minutes; flags given on the command line win.
// Repetitions of all cases are interleaved at random, so that a moment of load on a shared
// machine falls on every variant alike rather than on the one being timed then.
std::vector<char*> withDefaultFlags(int argc, char** argv) {
    static std::string defaults[] = {"--benchmark_min_time=0.005", "--benchmark_repetitions=41",
                                     "--benchmark_report_aggregates_only=true",
                                     "--benchmark_enable_random_interleaving=true"};
    std::vector<char*> args(argv, argv + argc);
    for (std::string& flag : defaults) {
        const std::string name = flag.substr(0, flag.find('='));
        bool given = false;
        for (int i = 1; i < argc; ++i) given = given || std::string(argv[i]).rfind(name, 0) == 0;
        if (!given) args.insert(args.begin() + 1, flag.data());
    }
    return args;
}
} // namespace

int main(int argc, char** argv) {
    std::vector<char*> args = withDefaultFlags(argc, argv);
    int argCount = static_cast<int>(args.size());
    benchmark::Initialize(&argCount, args.data());

    const std::unique_ptr<host::ModuleLibrary> library = loadBenchLibrary(RESCALER_LIBRARY_PATH);
    const std::vector<BenchVariant> variants = benchVariants(library.get());

    std::map<std::string, CaseKey> cases;
    for (InputKind kind : kInputKinds) {
        for (int blockSize : kBenchBlockSizes) {
            for (const BenchVariant& variant : variants) {
                const std::string name = std::string(inputKindName(kind)) + "/" +
                                         std::to_string(blockSize) + "/" + variant.name;
                cases[name] = {variant.name, kind, blockSize};
                benchmark::RegisterBenchmark(name.c_str(), timeSubject, variant, kind, blockSize)
                    ->UseRealTime()
                    ->ComputeStatistics(kFastest, [](const std::vector<double>& values) {
                        return *std::min_element(values.begin(), values.end());
                    });
            }
        }
    }

    warmUpProcessor();
    TableReporter reporter(cases);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.table.print(stdout, "Rescaler, native (rescaler_core and the .so), Google Benchmark");
    std::printf("\nhost requests made while processing: %d\n", hostRequestsWhileProcessing);
    benchmark::Shutdown();
    return hostRequestsWhileProcessing == 0 ? 0 : 1;
}
