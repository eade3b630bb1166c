// Events and dispatch requests on the audio side: every plug in every state, plug indices
// and event types that do not exist, and dispatch opcodes outside the table.
#include <array>
#include <climits>
#include <string>
#include <vector>

#include "AudioProbe.h"
#include "Checks.h"
#include "PlanRunner.h"
#include "ShuffleOrder.h"
#include "framework/Opcodes.h"
#include "framework/Plug.h"
#include "framework/ProcessFunctionRecord.h"

namespace host::checks {
namespace {
// Every process call in these checks covers samples 0 to 64, the block size smallBlocks gives the
// probe.
constexpr int kBlock = 64;
constexpr int kStates[] = {kPlugStatic, kPlugChangedOnce, kPlugStreaming};
// Plug states outside 0 to 2, including both int limits. unknownEventTypes delivers them to every
// real plug.
constexpr int kOddStates[] = {3, 4, -1, 100, INT_MIN, INT_MAX};
constexpr int kShuffledRounds = 3;
// Type 21 calls code at the address the event names: no host sends it with any other.
constexpr int kDeferredCallType = 21;
// Opcodes and event types up to this one are tried one by one. kFarOpcodes adds far values,
// negatives and both int limits.
constexpr int kLastOpcodeTried = 40;
constexpr int kFarOpcodes[] = {100, 255, 256, 1000, 65536, -1, -2, -100, INT_MIN, INT_MAX};
// Opcodes with a meaning; everything else is unknown and answers 0.
constexpr int kTabledAudioOpcodes[] = {0, 1, 2, 3, 6, 8, 12, 13};

ProbeOptions smallBlocks() {
    ProbeOptions options;
    options.blockSize = kBlock;
    return options;
}

// With no plugs there is no event to deliver, so the check is skipped rather than passed.
void requirePlugs(CheckContext& context) {
    if (context.pins().plugCount() == 0) skip("the module has no plugs");
}

// pinOfPlug maps a plug index to its pin, whose label is added in parentheses after the plug
// number.
std::string plugLabel(const PinTable& pins, int plug) {
    return "plug " + std::to_string(plug) + " (" + pinLabel(pins[pins.pinOfPlug(plug)]) + ")";
}

// A close that answers anything but 1 is reported together with what the probe had just been
// through.
void expectClosed(AudioProbe& probe, const std::string& after) {
    const HostResult answer = probe.close();
    if (answer != 1) fail("dispatch 1 (close) answered " + std::to_string(answer) + " after " + after);
}

bool isTabled(int opcode) {
    for (int tabled : kTabledAudioOpcodes) {
        if (opcode == tabled) return true;
    }
    return false;
}

// Opcodes 0 to 40 number 41. All eight tabled ones lie in that range, which leaves 33, and the 10
// far opcodes bring the list to 43.
std::vector<int> unknownOpcodes() {
    std::vector<int> opcodes;
    for (int opcode = 0; opcode <= kLastOpcodeTried; ++opcode) {
        if (!isTabled(opcode)) opcodes.push_back(opcode);
    }
    opcodes.insert(opcodes.end(), std::begin(kFarOpcodes), std::end(kFarOpcodes));
    return opcodes;
}
} // namespace

// Delivers every (plug, state) pair, in order and shuffled, each with a varied signal and a
// 64-sample block. It then checks every transmission the module made, and that a module with
// outputs made at least one.
void everyPlugAndState(CheckContext& context) {
    requirePlugs(context);
    const PinTable& pins = context.pins();
    SeededRandom& random = context.random();
    AudioProbe probe(context.library(), smallBlocks());
    std::vector<std::pair<int, int>> events;
    for (int plug = 0; plug < pins.plugCount(); ++plug) {
        for (int state : kStates) events.emplace_back(plug, state);
    }
    std::vector<std::pair<int, int>> order = events;
    // Each round shuffles the whole list so far and puts the plain ordered pairs in front of it.
    // The list grows by events.size() per round, so 6 pairs give 12, 18, then 24 events.
    for (int round = 0; round < kShuffledRounds; ++round) {
        shuffle(order, random);
        order.insert(order.begin(), events.begin(), events.end());
    }
    BlockPlan plan;
    // The plan only records steps: a new signal on the plug's pin, the event, then a block.
    // PlanRunner plays them on the audio object afterwards.
    for (const auto& [plug, state] : order) {
        const PinInfo& pin = pins[pins.pinOfPlug(plug)];
        plan.signal(pin.index, variedSignal(pin, random.next()));
        plan.event(plug, state);
        plan.process(0, kBlock);
    }
    PlanRunner(probe.audio(), plan).run();
    // Transmissions are checked only after the whole plan has run, against the plug count and the
    // pin's direction.
    for (const ProbeTransmission& sent : probe.transmissions()) {
        if (sent.plug < 0 || sent.plug >= pins.plugCount()) {
            fail("the module transmitted on plug " + std::to_string(sent.plug) +
                 ", which does not exist; it has " + std::to_string(pins.plugCount()) + " plugs");
        }
        if (!pins[pins.pinOfPlug(sent.plug)].isOutput()) {
            fail("the module transmitted on " + plugLabel(pins, sent.plug) + ", which is not an output");
        }
        if (sent.state < kPlugStatic || sent.state > kPlugStreaming) {
            fail("the module transmitted on " + plugLabel(pins, sent.plug) + " with plug state " +
                 std::to_string(sent.state) + "; states are 0, 1 and 2");
        }
    }
    // A host learns whether an output streams or holds a value only from its announcements: a
    // module that makes none leaves everything wired to its outputs waiting.
    std::string outputPlugs;
    for (int plug = 0; plug < pins.plugCount(); ++plug) {
        if (!pins[pins.pinOfPlug(plug)].isOutput()) continue;
        outputPlugs += (outputPlugs.empty() ? "" : ", ") + plugLabel(pins, plug);
    }
    // A single transmission on any plug satisfies this. The failure is only for a module with
    // outputs that announced nothing at all.
    if (!outputPlugs.empty() && probe.transmissions().empty()) {
        fail("the module never announced its outputs: after " + std::to_string(order.size()) +
             " events for every plug in every state it had transmitted on none of " + outputPlugs +
             "; transmit an output's plug state (host request 0) when it starts streaming or takes a new value, as "
             "Plug::transmit does");
    }
    expectClosed(probe, "events for every plug");
    context.note(std::to_string(order.size()) + " events, " + std::to_string(probe.transmissions().size()) +
                 " transmissions");
}

void badPlugIndex(CheckContext& context) {
    const PinTable& pins = context.pins();
    const int count = pins.plugCount();
    // Indices just below 0 and just past the last plug, since count itself is the first missing
    // one, plus far ones up to INT_MAX.
    const int plugs[] = {-1, -2, -1000, INT_MIN, count, count + 1, count + 7, 65535, 1000000, INT_MAX};
    AudioProbe probe(context.library(), smallBlocks());
    for (int plug : plugs) {
        for (int state : kStates) {
            probe.deliver(plug, state);
            probe.process(0, kBlock);
        }
    }
    // The object still works afterwards.
    for (int plug = 0; plug < count; ++plug) {
        probe.deliver(plug, kPlugChangedOnce);
        probe.process(0, kBlock);
    }
    expectClosed(probe, "events for plugs that do not exist");
}

void unknownEventTypes(CheckContext& context) {
    const PinTable& pins = context.pins();
    SeededRandom& random = context.random();
    AudioProbe probe(context.library(), smallBlocks());
    std::vector<int> types;
    // The remaining types 1 to 40, with kFarOpcodes reused as event types after them.
    for (int type = 1; type <= kLastOpcodeTried; ++type) {
        if (type != kDeferredCallType) types.push_back(type);
    }
    types.insert(types.end(), std::begin(kFarOpcodes), std::end(kFarOpcodes));
    for (int type : types) {
        // Plug-like targets: an event of an unknown type names no code to call.
        Event event{probe.clock(),
                    type,
                    static_cast<std::int32_t>(random.next()),
                    static_cast<std::int32_t>(random.next()),
                    random.between(-4, pins.plugCount() + 4),
                    nullptr};
        // Each event gets random words and a plug drawn around the real range, from -4 up to four
        // past the plug count, so some events aim at plugs that do not exist.
        probe.deliverEvent(event);
        probe.process(0, kBlock);
    }
    // Every real plug then receives the odd states, each followed by a block.
    for (int plug = 0; plug < pins.plugCount(); ++plug) {
        for (int state : kOddStates) {
            probe.deliver(plug, state);
            probe.process(0, kBlock);
        }
    }
    expectClosed(probe, "events of unknown types");
}

void audioDispatchOpcodes(CheckContext& context) {
    context.pins();
    SeededRandom& random = context.random();
    AudioProbe probe(context.library(), smallBlocks());
    // Room for whatever an opcode might read or write through its pointer.
    alignas(16) std::array<unsigned char, 1024> scratch{};
    for (int opcode : unknownOpcodes()) {
        // Cleared before each opcode so that one call's writes never reach the next.
        scratch.fill(0);
        const HostResult answer =
            probe.dispatch(opcode, random.between(-2, 8), static_cast<int>(random.next()), scratch.data(),
                           random.uniform(-1.0f, 1.0f));
        if (answer != 0) {
            fail("dispatch " + std::to_string(opcode) + " answered " + std::to_string(answer) +
                 "; opcodes outside the table answer 0");
        }
    }
    // Opcode 8 is in the table, yet it must answer 0 for every index tried, whether in range or
    // not.
    for (int index : {-5, 0, 1, 7, 1000, INT_MAX}) {
        const HostResult answer = probe.dispatch(static_cast<int>(AudioDispatch::Opcode8), index);
        if (answer != 0)
            fail("dispatch 8 with index " + std::to_string(index) + " answered " + std::to_string(answer));
    }
    scratch.fill(0);
    if (const HostResult answer =
            probe.dispatch(static_cast<int>(AudioDispatch::Opcode12), 3, 5, scratch.data());
        answer != 0) {
        fail("dispatch 12 answered " + std::to_string(answer) + " instead of 0");
    }
    // Opcode 13 answers an address, read back as a ProcessFunctionReport whose fields must be 1,
    // the record size, a non-null record and 0.
    const HostResult reported = probe.dispatch(static_cast<int>(AudioDispatch::GetProcessFunction));
    if (reported == 0) fail("dispatch 13 answered 0 instead of the address of the process-function report");
    const auto* report = reinterpret_cast<const ProcessFunctionReport*>(reported);
    if (report->one != 1 || report->recordSize != kProcessFunctionRecordSize || report->zero != 0 ||
        report->record == nullptr) {
        fail("dispatch 13 reported {" + std::to_string(report->one) + ", " +
             std::to_string(report->recordSize) + ", record, " + std::to_string(report->zero) +
             "} instead of {1, 16, record, 0}");
    }
    // The reported record must point at the same process function the probe holds from the handle.
    if (report->record->function != probe.processFunction()) {
        fail("the process function dispatch 13 reports is not the one in handle word 6");
    }
    // A last block after all the odd dispatches shows that the object still processes before it is
    // closed.
    probe.process(0, kBlock);
    expectClosed(probe, "unknown dispatch opcodes");
}

} // namespace host::checks
