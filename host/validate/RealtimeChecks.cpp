// No heap, lock or file call on the audio path: the real-time guard counts them inside every
// process call and every event delivery (RealtimeGuard.h).
#include <string>
#include <utility>
#include <vector>

#include "AudioProbe.h"
#include "Checks.h"
#include "PlanRunner.h"
#include "RealtimeGuard.h"
#include "ShuffleOrder.h"

namespace host::checks {
namespace {
// kBlock is the block size the event check opens with and processes after each event; kRounds and
// kStates set how many times each plug gets each state.
constexpr int kBlock = 256;
constexpr int kRounds = 3;
constexpr int kStates[] = {0, 1, 2};

// Without counting, every tally would come back empty and each call would pass, so the check is
// skipped instead.
void requireGuard() {
    if (!realtime_guard::available()) skip(realtime_guard::unavailableReason());
}
} // namespace

void realtimeProcess(CheckContext& context) {
    requireGuard();
    const BlockPlan plan = processingPlan(context.pins(), ProcessingShape{}, context.random());
    ProbeOptions options;
    options.blockSize = plan.firstBlockSize;
    options.honourSleep = false;
    AudioProbe probe(context.library(), options);
    PlanRunner runner(probe.audio(), plan);
    const int calls = runner.run([&](const PlanStep& call) {
        // The tally is cleared just before the call, so only what this one call makes is counted,
        // not the runner's own work between calls.
        realtime_guard::reset();
        runner.make(call);
        const RealtimeTally tally = realtime_guard::tally();
        if (tally.total() != 0) {
            fail("the process call for samples " + std::to_string(call.offset) + " to " +
                 std::to_string(call.offset + call.samples) + " of a " + std::to_string(probe.blockSize()) +
                 "-sample block made " + tally.describe());
        }
    });
    context.note(std::to_string(calls) + " calls");
}

void realtimeEvents(CheckContext& context) {
    requireGuard();
    const PinTable& pins = context.pins();
    if (pins.plugCount() == 0) skip("the module has no plugs");
    SeededRandom& random = context.random();
    ProbeOptions options;
    options.blockSize = kBlock;
    AudioProbe probe(context.library(), options);
    std::vector<std::pair<int, int>> events;
    // Every plug is paired with every state: two plugs give 6 events a round, 18 over three
    // rounds.
    for (int plug = 0; plug < pins.plugCount(); ++plug) {
        for (int state : kStates) events.emplace_back(plug, state);
    }
    BlockPlan plan;
    for (int round = 0; round < kRounds; ++round) {
        for (const auto& [plug, state] : events) {
            const PinInfo& pin = pins[pins.pinOfPlug(plug)];
            // New values on the plug's pin come before each event, and a full-block process call
            // after it.
            plan.signal(pin.index, variedSignal(pin, random.next()));
            plan.event(plug, state);
            plan.process(0, kBlock);
        }
        // The first round goes in plug order; the shuffle makes the later rounds differ.
        shuffle(events, random);
    }
    PlanRunner runner(probe.audio(), plan, PlanRunner::Stops::AtCallsAndEvents);
    runner.run([&](const PlanStep& step) {
        // Process steps run unwatched here, as realtimeProcess covers them; only event deliveries
        // are tallied.
        if (step.kind == PlanStep::Kind::Process) {
            runner.make(step);
            return;
        }
        realtime_guard::reset();
        runner.make(step);
        const RealtimeTally tally = realtime_guard::tally();
        if (tally.total() != 0) {
            fail("the event for plug " + std::to_string(step.plug) + " (" + pinLabel(pins[pins.pinOfPlug(step.plug)]) +
                 ") in state " + std::to_string(step.state) + " made " + tally.describe());
        }
    });
    context.note(std::to_string(kRounds * static_cast<int>(events.size())) + " events");
}

} // namespace host::checks
