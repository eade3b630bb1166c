// No heap, lock or file call on the audio path: the real-time guard counts them inside every
// process call and every event delivery (RealtimeGuard.h).
#include <string>
#include <utility>
#include <vector>

#include "AudioProbe.h"
#include "Checks.h"
#include "ProcessingSchedule.h"
#include "RealtimeGuard.h"
#include "ShuffleOrder.h"

namespace host::checks {
namespace {
constexpr int kBlock = 256;
constexpr int kRounds = 3;
constexpr int kStates[] = {0, 1, 2};

void requireGuard() {
    if (!realtime_guard::available()) skip(realtime_guard::unavailableReason());
}
} // namespace

void realtimeProcess(CheckContext& context) {
    requireGuard();
    const Schedule schedule = makeSchedule(context.pins(), ScheduleShape{}, context.random());
    ProbeOptions options;
    options.blockSize = schedule.firstBlockSize;
    options.honourSleep = false;
    AudioProbe probe(context.library(), options);
    int calls = 0;
    for (const ScheduleStep& step : schedule.steps) {
        if (step.kind != ScheduleStep::Kind::Process) {
            applyStep(probe, step);
            continue;
        }
        ++calls;
        realtime_guard::reset();
        probe.process(step.offset, step.samples);
        const RealtimeTally tally = realtime_guard::tally();
        if (tally.total() != 0) {
            fail("the process call for samples " + std::to_string(step.offset) + " to " +
                 std::to_string(step.offset + step.samples) + " of a " + std::to_string(probe.blockSize()) +
                 "-sample block made " + tally.describe());
        }
    }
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
    for (int plug = 0; plug < pins.plugCount(); ++plug) {
        for (int state : kStates) events.emplace_back(plug, state);
    }
    for (int round = 0; round < kRounds; ++round) {
        for (const auto& [plug, state] : events) {
            const PinInfo& pin = pins[pins.pinOfPlug(plug)];
            setSignal(probe, pin, random.next());
            realtime_guard::reset();
            probe.deliver(plug, state);
            const RealtimeTally tally = realtime_guard::tally();
            if (tally.total() != 0) {
                fail("the event for plug " + std::to_string(plug) + " (" + pinLabel(pin) + ") in state " +
                     std::to_string(state) + " made " + tally.describe());
            }
            probe.process(0, kBlock);
        }
        shuffle(events, random);
    }
    context.note(std::to_string(kRounds * static_cast<int>(events.size())) + " events");
}

} // namespace host::checks
