/*
 * Carries out a block plan's steps on an AudioInstance. next() makes every step that is not a
 * stopping point and hands the caller the next process step, or the next event when asked to stop
 * there, without making it; make() turns each step kind into the matching instance call.
 * appendOutputs lays a block's outputs out as 32-bit words, and firstDifferentWord reports the
 * first word on which two such lists disagree.
 */
#include "PlanRunner.h"

#include <bit>
#include <cstdio>

namespace host {

const PlanStep* PlanRunner::next() {
    while (at < steps.size()) {
        const PlanStep& step = steps[at++];
        // at is advanced before returning, so the same step is never answered twice; the caller
        // must make the step it is handed.
        if (step.kind == PlanStep::Kind::Process || (stopsAtEvents && step.kind == PlanStep::Kind::Event)) return &step;
        make(step);
    }
    return nullptr;
}

bool PlanRunner::make(const PlanStep& step) {
    switch (step.kind) {
    case PlanStep::Kind::SampleRate:
        object.setSampleRate(step.rate);
        return false;
    case PlanStep::Kind::BlockSize:
        object.setBlockSize(step.samples);
        return false;
    case PlanStep::Kind::Signal:
        // Audio pins get the signal drawn into their buffer; other pins get the signal's single
        // member value.
        if (object.pins()[step.pin].dataType == PinDataType::Audio) {
            step.signal.draw(object.buffer(step.pin));
        } else {
            object.writeMember(step.pin, step.signal.memberValue());
        }
        return false;
    case PlanStep::Kind::Event:
        // Any plug index, as given: the event checks send some that do not exist.
        object.deliverEvent(Event{object.clock(), static_cast<std::int32_t>(EventType::PinStateChange), step.state, 0,
                                  static_cast<std::intptr_t>(step.plug), nullptr});
        return false;
    case PlanStep::Kind::Process:
        // Only a process call passes on its result; every other kind answers false.
        return object.process(step.offset, step.samples);
    }
    return false;
}

void appendOutputs(AudioInstance& instance, int samples, std::vector<std::uint32_t>& words) {
    for (const PinInfo& pin : instance.pins()) {
        if (!pin.isOutput()) continue;
        // Audio outputs add their first `samples` samples as raw float bits. Other outputs add two
        // words, the integer and then the float bits, matching what firstDifference reads.
        if (pin.dataType == PinDataType::Audio) {
            for (float sample : instance.buffer(pin.index).first(static_cast<std::size_t>(samples)))
                words.push_back(std::bit_cast<std::uint32_t>(sample));
        } else {
            const PinValue held = instance.readMember(pin.index);
            words.push_back(static_cast<std::uint32_t>(held.integer));
            words.push_back(std::bit_cast<std::uint32_t>(held.real));
        }
    }
}

std::string firstDifferentWord(const char* what, std::span<const std::uint64_t> expected,
                               std::span<const std::uint64_t> got) {
    const auto hex = [](std::uint64_t value) {
        char text[24];
        // Pads to at least eight hex digits; 24 characters fit 0x, sixteen digits and the
        // terminator.
        std::snprintf(text, sizeof text, "0x%08llx", static_cast<unsigned long long>(value));
        return std::string(text);
    };
    // Compares only up to the shorter list, and reports a difference in length only when every
    // shared word matches.
    for (std::size_t i = 0; i < expected.size() && i < got.size(); ++i) {
        if (expected[i] == got[i]) continue;
        std::string text = what; // appended, not concatenated: GCC 12 warns falsely on the latter
        text += ' ';
        text += std::to_string(i) + " is " + hex(got[i]) + " instead of " + hex(expected[i]);
        return text;
    }
    if (expected.size() == got.size()) return {};
    return "there are " + std::to_string(got.size()) + " " + what + "s instead of " + std::to_string(expected.size());
}

} // namespace host
