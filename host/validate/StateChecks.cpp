// Objects of one library must not know of each other: several with settings of their own
// processed in turn block by block, the same run repeated on fresh objects, and objects
// processed at the same time on threads of their own each give the bits they give alone.
// "Alone" is the first object of a fresh load of the library (FreshLibrary), and every run a
// check compares is made in loads of its own, so that statics set by earlier checks or earlier
// objects in this process can neither hide a fault nor make one up.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Checks.h"
#include "PlanRecording.h"

namespace host::checks {
namespace {
constexpr const char* kDeterminism = "state.determinism";
constexpr int kObjectsInTurn = 3;
constexpr int kBlocksInTurn = 16;
constexpr int kSettingsDraws = 8; // tries for settings that differ from the other objects'
constexpr int kRepeatedRuns = 3;
constexpr int kRepeatedBlocks = 16;
constexpr int kThreads = 4;
// Blocks of the sizes hosts use, and inputs that seldom change: the threads spend their time
// inside the module, where they can meet. As many blocks as the first object gets through
// alone in kBlocksTime; rounds of fresh objects on fresh threads until kWantedOverlaps process
// calls had another object begin one while they were under way, which a busy machine takes
// longer to give than an idle one, or until kLongestThreadTime.
constexpr StateShape kThreadPlan{1 << 16, false, 256, 2};
constexpr int kLeastThreadBlocks = 4;
constexpr auto kBlocksTime = std::chrono::milliseconds(5);
constexpr long kWantedOverlaps = 1000;
constexpr auto kLongestThreadTime = std::chrono::milliseconds(700);
constexpr int kMaxThreadRounds = 64;

using Outputs = std::vector<std::uint32_t>;

void requireOutputs(CheckContext& context) {
    context.requireAudioObject();
    if (!hasOutputs(context.pins())) skip("the module has no outputs to compare");
}

std::string objectLabel(int object, int objects, const BlockPlan& plan) {
    return "object " + std::to_string(object + 1) + " of " + std::to_string(objects) + " (" +
           std::to_string(plan.firstBlockSize) + "-sample blocks at first, " +
           std::to_string(static_cast<int>(plan.sampleRate)) + " Hz)";
}

[[noreturn]] void blockedByUnsteadyBits() {
    blocked(kDeterminism, std::string("needs a module that gives the same bits for the same run, which ") +
                              kDeterminism + " finds it does not");
}

// An object that differs from itself alone is a fault of its own only when the module gives
// the same bits alone every time; otherwise the determinism check names the fault.
[[noreturn]] void failUnlessUnsteady(const std::string& path, const BlockPlan& plan, const Outputs& alone,
                                     const std::string& why) {
    if (runFirst(path, plan) != alone) blockedByUnsteadyBits();
    fail(why);
}

PlanSettings settingsOfItsOwn(const PinTable& pins, const std::vector<PlanSettings>& taken,
                              SeededRandom& random) {
    PlanSettings drawn = drawSettings(pins, random);
    const auto isTaken = [&](const PlanSettings& settings) {
        return std::any_of(taken.begin(), taken.end(),
                           [&](const PlanSettings& other) { return settings == other; });
    };
    for (int attempt = 1; attempt < kSettingsDraws && isTaken(drawn); ++attempt)
        drawn = drawSettings(pins, random);
    return drawn;
}

// Runs every plan on an object of its own, all at the same time on threads of their own, each
// watching for a block whose hash is not the one it has alone. The objects are made, opened
// and closed on this thread.
std::vector<std::unique_ptr<PlanRun>> runOnThreads(const ModuleLibrary& library,
                                                   const std::vector<BlockPlan>& plans,
                                                   const std::vector<std::vector<std::uint64_t>>& alone) {
    std::vector<std::unique_ptr<PlanRun>> runs;
    std::atomic<unsigned> callsBegun{0};
    for (std::size_t t = 0; t < plans.size(); ++t) {
        runs.push_back(std::make_unique<PlanRun>(library, plans[t], PlanRun::Keep::Hashes));
        runs.back()->expectHashes(alone[t]);
        runs.back()->shareCallCount(callsBegun);
    }
    std::vector<std::exception_ptr> errors(plans.size());
    // Every thread starts its first block once all are there. A mutex and condition variable
    // rather than std::latch, whose waits can miss their wake-up in MinGW's C++ library.
    std::mutex gate;
    std::condition_variable opened;
    std::size_t arrived = 0;
    const auto arrive = [&](std::size_t count) {
        const std::scoped_lock lock(gate);
        arrived += count;
        if (arrived >= plans.size()) opened.notify_all();
    };
    {
        std::vector<std::jthread> threads;
        for (std::size_t t = 0; t < plans.size(); ++t) {
            try {
                threads.emplace_back([&, t] {
                    arrive(1);
                    {
                        std::unique_lock lock(gate);
                        opened.wait(lock, [&] { return arrived >= plans.size(); });
                    }
                    try {
                        runs[t]->runToEnd();
                    } catch (...) {
                        errors[t] = std::current_exception();
                    }
                });
            } catch (...) {
                arrive(plans.size() - t); // the threads made so far must not wait for the others
                throw;
            }
        }
    }
    for (std::size_t t = 0; t < runs.size(); ++t) {
        runs[t]->close();
        if (errors[t]) std::rethrow_exception(errors[t]);
    }
    return runs;
}

// How many blocks of `plan` one object gets through alone in kBlocksTime.
int blocksInTime(const ModuleLibrary& library, const BlockPlan& plan) {
    PlanRun run(library, plan, PlanRun::Keep::Hashes);
    const auto start = std::chrono::steady_clock::now();
    int blocks = 0;
    while (run.nextBlock()) {
        ++blocks;
        if (std::chrono::steady_clock::now() - start >= kBlocksTime) break;
    }
    return std::max(blocks, kLeastThreadBlocks);
}

std::vector<std::uint64_t> hashesAlone(const std::string& path, const BlockPlan& plan) {
    const std::unique_ptr<FreshLibrary> fresh = loadAfresh(path);
    PlanRun run(fresh->library(), plan, PlanRun::Keep::Hashes);
    run.runToEnd();
    return run.blockHashes();
}
} // namespace

void independence(CheckContext& context) {
    requireOutputs(context);
    const std::string& path = context.libraryPath();
    const PinTable& pins = context.pins();
    SeededRandom& random = context.random();

    std::vector<PlanSettings> settings;
    std::vector<BlockPlan> plans;
    for (int object = 0; object < kObjectsInTurn; ++object) {
        settings.push_back(settingsOfItsOwn(pins, settings, random));
        plans.push_back(statePlan(pins, settings.back(), StateShape{kBlocksInTurn, true}, random));
    }
    std::vector<Outputs> alone;
    for (const BlockPlan& plan : plans) alone.push_back(runFirst(path, plan));

    const std::unique_ptr<FreshLibrary> fresh = loadAfresh(path);
    std::vector<std::unique_ptr<PlanRun>> inTurn;
    for (const BlockPlan& plan : plans) inTurn.push_back(std::make_unique<PlanRun>(fresh->library(), plan));
    for (bool more = true; more;) {
        more = false;
        for (const std::unique_ptr<PlanRun>& run : inTurn) {
            if (run->nextBlock()) more = true;
        }
    }
    for (const std::unique_ptr<PlanRun>& run : inTurn) run->close();

    for (int object = 0; object < kObjectsInTurn; ++object) {
        const std::size_t k = static_cast<std::size_t>(object);
        const std::optional<std::string> difference =
            firstDifference(pins, plans[k], inTurn[k]->outputs(), alone[k]);
        if (!difference) continue;
        failUnlessUnsteady(path, plans[k], alone[k],
                           objectLabel(object, kObjectsInTurn, plans[k]) +
                               ", processed block by block in turn with objects of other settings, differs "
                               "from the same object alone: " +
                               *difference);
    }
    context.note(std::to_string(kObjectsInTurn) + " objects, " + std::to_string(kBlocksInTurn) +
                 " blocks each");
}

void determinism(CheckContext& context) {
    requireOutputs(context);
    // Every run in one fresh load: the first is the library's first object, the others follow it.
    const std::unique_ptr<FreshLibrary> fresh = loadAfresh(context.libraryPath());
    const ModuleLibrary& library = fresh->library();
    const PinTable& pins = context.pins();
    const BlockPlan plan = statePlan(pins, drawSettings(pins, context.random()),
                                     StateShape{kRepeatedBlocks, true}, context.random());
    const Outputs first = runAlone(library, plan);
    for (int run = 2; run <= kRepeatedRuns; ++run) {
        const std::optional<std::string> difference =
            firstDifference(pins, plan, runAlone(library, plan), first);
        if (!difference) continue;
        fail("run " + std::to_string(run) + " of the same inputs and settings on a fresh object (" +
             std::to_string(plan.firstBlockSize) + "-sample blocks at first, " +
             std::to_string(static_cast<int>(plan.sampleRate)) + " Hz) differs from the first: " + *difference);
    }
    context.note(std::to_string(kRepeatedRuns) + " runs of " + std::to_string(kRepeatedBlocks) + " blocks");
}

void threads(CheckContext& context) {
    requireOutputs(context);
    const std::string& path = context.libraryPath();
    const std::unique_ptr<FreshLibrary> fresh = loadAfresh(path); // where the threads meet
    const ModuleLibrary& library = fresh->library();
    const PinTable& pins = context.pins();
    SeededRandom& random = context.random();

    // One set of settings for every thread, each its own inputs and block size: the objects
    // differ only in what a module may not share between them.
    const PlanSettings settings = drawSettings(pins, random);
    std::vector<BlockPlan> plans;
    for (int t = 0; t < kThreads; ++t) plans.push_back(statePlan(pins, settings, kThreadPlan, random));
    const int blocks = blocksInTime(library, plans.front());
    std::vector<std::vector<std::uint64_t>> alone;
    for (BlockPlan& plan : plans) {
        plan = firstBlocks(plan, blocks);
        alone.push_back(hashesAlone(path, plan));
    }

    const auto start = std::chrono::steady_clock::now();
    int rounds = 0;
    long overlaps = 0;
    do {
        const std::vector<std::unique_ptr<PlanRun>> together = runOnThreads(library, plans, alone);
        ++rounds;
        long calls = 0;
        for (const std::unique_ptr<PlanRun>& run : together) {
            overlaps += run->overlaps();
            calls += run->calls();
        }
        for (int t = 0; t < kThreads; ++t) {
            const std::size_t k = static_cast<std::size_t>(t);
            const PlanRun& run = *together[k];
            if (!run.firstMismatch()) continue;
            // The same object alone once more, in full, to name the sample.
            const std::unique_ptr<FreshLibrary> load = loadAfresh(path);
            PlanRun again(load->library(), plans[k]);
            again.runToEnd();
            again.close();
            if (again.blockHashes() != alone[k]) blockedByUnsteadyBits();
            Outputs got = again.outputs();
            const std::size_t at = outputsBefore(pins, plans[k], *run.firstMismatch());
            std::copy(run.mismatchOutputs().begin(), run.mismatchOutputs().end(),
                      got.begin() + static_cast<std::ptrdiff_t>(at));
            fail(objectLabel(t, kThreads, plans[k]) + ", processed on a thread of its own while " +
                 std::to_string(kThreads - 1) + " others ran on theirs (round " + std::to_string(rounds) +
                 "), differs from the same object alone: " +
                 firstDifference(pins, plans[k], got, again.outputs()).value_or("a block hashes differently"));
        }
        if (calls < blocks) break; // the objects mostly sleep: their events were all there was to meet
    } while (rounds < kMaxThreadRounds && overlaps < kWantedOverlaps &&
             std::chrono::steady_clock::now() - start < kLongestThreadTime);
    context.note(std::to_string(rounds) + " rounds of " + std::to_string(kThreads) + " threads, " +
                 std::to_string(blocks) + " blocks each, " + std::to_string(overlaps) +
                 " process calls met by another object's");
}

} // namespace host::checks
