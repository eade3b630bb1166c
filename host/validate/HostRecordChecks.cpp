// What the host hands an object to read during an event delivery and must find unchanged
// afterwards: the Event record itself, and the input buffers, which are usually another
// module's output (during process calls they are processing.input-untouched's).
#include <bit>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "AudioProbe.h"
#include "Checks.h"
#include "PlanRunner.h"

namespace host::checks {
namespace {
// Number of blocks the processing plan is built with, so the plan has sixteen blocks of calls and
// event deliveries to check.
constexpr int kBlocks = 16;

// The pin is found through pinOfPlug, so the label names the pin that the plug number maps to,
// together with the event's state.
std::string eventLabel(const PinTable& pins, const PlanStep& event) {
    return "the delivery of the Event for plug " + std::to_string(event.plug) + " (" +
           pinLabel(pins[pins.pinOfPlug(event.plug)]) + ") in state " + std::to_string(event.state);
}

// "word 2 (value) 2 became 0", for the first word that differs.
std::string firstChangedWord(const Event& given, const Event& left) {
    struct Word {
        const char* name;
        std::int64_t given;
        std::int64_t left;
    };
    // The fields are checked in record order, so the message names the lowest-numbered word that
    // changed. The next pointer is compared as an intptr_t so it fits the same int64 pair.
    const Word words[] = {
        {"0 (time)", given.time, left.time},
        {"1 (type)", given.type, left.type},
        {"2 (value)", given.value, left.value},
        {"3 (value2)", given.value2, left.value2},
        {"4 (target)", given.target, left.target},
        {"5 (next)", reinterpret_cast<std::intptr_t>(given.next), reinterpret_cast<std::intptr_t>(left.next)},
    };
    for (const Word& word : words) {
        if (word.given != word.left) {
            return std::string("word ") + word.name + " " + std::to_string(word.given) + " became " +
                   std::to_string(word.left);
        }
    }
    // Reached only when all six fields match, so the change that firstWrittenEvent reported lies
    // outside them.
    return "a byte between the words";
}

// Samples are compared as raw bits, so a NaN rewritten with the same bits counts as unchanged,
// while 0.0 turning into -0.0 counts as a change; float == would get both the other way round.
std::uint32_t bits(float sample) { return std::bit_cast<std::uint32_t>(sample); }
} // namespace

void hostRecords(CheckContext& context) {
    const PinTable& pins = context.pins();
    // Without plugs, the plan has no event steps for the callback to inspect.
    if (pins.plugCount() == 0) skip("the module has no plugs, so it is delivered no events");
    std::vector<int> inputs;
    for (const PinInfo& pin : pins) {
        // Only audio inputs are snapshotted; output pins and non-audio pins are not watched.
        if (pin.dataType == PinDataType::Audio && !pin.isOutput()) inputs.push_back(pin.index);
    }
    ProcessingShape shape;
    shape.blocks = kBlocks;
    const BlockPlan plan = processingPlan(pins, shape, context.random());
    ProbeOptions options;
    options.blockSize = plan.firstBlockSize;
    options.sampleRate = plan.sampleRate;
    options.honourSleep = false;
    AudioProbe probe(context.library(), options);
    // Stopping at events as well as calls lets the callback run code just before and just after
    // each delivery.
    PlanRunner runner(probe.audio(), plan, PlanRunner::Stops::AtCallsAndEvents);
    std::vector<std::vector<float>> given(inputs.size());
    runner.run([&](const PlanStep& step) {
        // Process calls and other non-event steps are made without any snapshot.
        if (step.kind != PlanStep::Kind::Event) {
            runner.make(step);
            return;
        }
        // The input blocks are copied before the delivery, so whatever the module writes during
        // the event can be told apart from what the plan put there.
        for (std::size_t k = 0; k < inputs.size(); ++k) {
            const std::span<float> block = probe.block(inputs[k]);
            given[k].assign(block.begin(), block.end());
        }
        runner.make(step);
        // The probe holds the record as given and as left behind; a non-empty result means the
        // module changed the host's Event during this delivery.
        if (const auto& written = probe.audio().firstWrittenEvent()) {
            fail(eventLabel(pins, step) + " wrote into the Event record: " +
                 firstChangedWord(written->given, written->left) +
                 "; the record is the host's, read it and leave it as it is");
        }
        for (std::size_t k = 0; k < inputs.size(); ++k) {
            const std::span<float> now = probe.block(inputs[k]);
            for (std::size_t i = 0; i < now.size(); ++i) {
                // Each input sample is compared with its snapshot from just before this delivery,
                // so only writes made during the event are reported.
                if (bits(now[i]) == bits(given[k][i])) continue;
                fail(eventLabel(pins, step) + " wrote into input " + pinLabel(pins[inputs[k]]) + " sample " +
                     std::to_string(i) + " (" + sampleText(given[k][i]) + " became " + sampleText(now[i]) +
                     "); input buffers are the host's, read them and leave them as they are");
            }
        }
    });
}

} // namespace host::checks
