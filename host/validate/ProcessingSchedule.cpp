/*
 * Builds random processing schedules from a pin table and replays their steps on an AudioProbe.
 * makeSchedule first emits a signal for every pin that takes signals. It then produces either many
 * blocks at the largest size, made of calls of mixed sizes and offsets, or a shuffled list of
 * block sizes. In the second form, each block may be preceded by a size change, a rate change and
 * signal changes, and is then cut into calls that cover it. A signal step stores only a seed, from
 * which setSignal regenerates the samples or value. applyStep carries out each step kind except
 * Process, which the caller makes.
 */
#include "ProcessingSchedule.h"

#include <algorithm>
#include <cstdlib>

#include "ListText.h"
#include "ShuffleOrder.h"
#include "framework/Opcodes.h"
#include "framework/Plug.h"
#include "host/runtime/PinDefault.h"

namespace host {
namespace {
constexpr int kLargestBlock = AudioProbe::kMaxBlock;
// Sizes every changing schedule visits, the rest picked at random from the same list.
constexpr int kVisitedSizes[] = {1, 13, 509, kLargestBlock};
constexpr int kBlockSizes[] = {1,   2,   3,   5,    7,    13,   31,   64,           127,
                               128, 257, 509, 1000, 1021, 1024, 2039, kLargestBlock};
// Includes 0, so empty calls are made as well.
constexpr int kCallSizes[] = {0, 1, 2, 3, 5, 7, 13, 31, 127, 509, 1021, 4093, kLargestBlock};
constexpr float kSampleRates[] = {8000.0f, 11025.0f, 22050.0f, 44100.0f, 48000.0f, 96000.0f, 192000.0f};
// The chance of signal changes per block. In fixed-size schedules it becomes 30 / 3 = 10 percent
// per call.
constexpr int kSignalPercent = 30;
constexpr int kRateChangePercent = 25;
constexpr int kMaxPieces = 4;

// Values that reach edges of float arithmetic without being large: signed zeros, a
// subnormal, tiny and round numbers.
constexpr float kSpecialValues[] = {0.0f, -0.0f, 1.0f, -1.0f, 1e-30f, 1e-40f, 0.5f, 1000.0f, -1000.0f};
constexpr float kNoiseLevels[] = {1.0f, 10.0f, 1000.0f};
constexpr float kRoundBounds[] = {0.0f, 1.0f, -1.0f, 5.0f, 10.0f};

// Inputs and anything else that is not an output take signals.
bool takesSignals(const PinInfo& pin) { return pin.direction != PinDirection::Output; }

ScheduleStep signalFor(const PinInfo& pin, SeededRandom& random, bool first) {
    ScheduleStep step{ScheduleStep::Kind::Signal};
    step.pin = pin.index;
    // contents is only a seed, turned into actual values later by setSignal.
    step.contents = random.next();
    // Audio inputs mostly stream; everything else changes once now and then.
    if (pin.dataType == PinDataType::Audio && pin.direction == PinDirection::Input) {
        // An audio input's first signal always streams. Later ones stream 70 percent of the time
        // and otherwise take plug state 0 or 1.
        step.plugState = first || random.chance(70) ? kPlugStreaming : random.between(0, 1);
    } else {
        step.plugState = random.chance(80) ? kPlugChangedOnce : kPlugStatic;
    }
    return step;
}

void addSignals(const PinTable& pins, std::vector<ScheduleStep>& steps, SeededRandom& random) {
    std::vector<int> candidates;
    for (const PinInfo& pin : pins) {
        if (takesSignals(pin)) candidates.push_back(pin.index);
    }
    if (candidates.empty()) return;
    // One or two changes are made, and the same pin may be chosen twice.
    const int changes = random.between(1, 2);
    for (int i = 0; i < changes; ++i) {
        const int pin =
            candidates[static_cast<std::size_t>(random.below(static_cast<int>(candidates.size())))];
        steps.push_back(signalFor(pins[pin], random, false));
    }
}

void addCalls(int blockSize, bool split, std::vector<ScheduleStep>& steps, SeededRandom& random) {
    std::vector<int> cuts = {0, blockSize};
    if (split) {
        // Since pieces is at most blockSize, the blockSize - 1 possible interior cuts always
        // suffice and the loop ends. For a 1-sample block, pieces is 1 and no cut is drawn.
        const int pieces = random.between(1, std::min(kMaxPieces, blockSize));
        while (static_cast<int>(cuts.size()) < pieces + 1) {
            const int cut = random.between(1, blockSize - 1);
            if (std::find(cuts.begin(), cuts.end(), cut) == cuts.end()) cuts.push_back(cut);
        }
        // This cut may repeat an existing one. For example, {0,4,9,13} plus 9 sorts to
        // {0,4,9,9,13}, which gives calls 0–4, 4–9, a 0-sample call at 9, and 9–13.
        if (random.chance(30)) cuts.push_back(random.between(0, blockSize)); // a 0-sample call
        std::sort(cuts.begin(), cuts.end());
    }
    for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
        ScheduleStep call{ScheduleStep::Kind::Process};
        call.offset = cuts[i];
        call.samples = cuts[i + 1] - cuts[i];
        steps.push_back(call);
    }
}

PinValue valueFor(const PinInfo& pin, SeededRandom& random) {
    switch (pin.dataType) {
    case PinDataType::Float:
        // 20 percent of the time the value is a special value, and otherwise it is uniform in
        // [-100, 100].
        return PinValue::ofFloat(random.chance(20) ? random.pick(kSpecialValues)
                                                   : random.uniform(-100.0f, 100.0f));
    case PinDataType::Boolean:
        return PinValue::ofInteger(random.below(2));
    case PinDataType::List: {
        if (pin.listText) {
            const ListItems items = readListText(*pin.listText);
            // With 80 percent chance, a value is picked from a list text that parsed without
            // problems. Otherwise the value is drawn from -5..5, which need not be in the list.
            if (items.problem.empty() && random.chance(80)) {
                return PinValue::ofInteger(items.values[static_cast<std::size_t>(
                    random.below(static_cast<int>(items.values.size())))]);
            }
        }
        return PinValue::ofInteger(random.between(-5, 5));
    }
    default:
        return PinValue::ofInteger(random.between(-1000, 1000));
    }
}

void fillSamples(const PinInfo& pin, std::span<float> samples, SeededRandom& random) {
    if (pin.direction == PinDirection::Input) {
        // Inputs get noise 60 percent of the time, with 3 percent of its samples special. They get
        // a special constant 20 percent of the time and the pin's default the remaining 20
        // percent.
        const int kind = random.below(10);
        if (kind < 6) {
            const float level = random.pick(kNoiseLevels);
            for (float& sample : samples)
                sample = random.chance(3) ? random.pick(kSpecialValues) : random.uniform(-level, level);
            return;
        }
        const float constant = kind < 8 ? random.pick(kSpecialValues) : pinDefaultFloat(pin, 0.0f);
        std::fill(samples.begin(), samples.end(), constant);
        return;
    }
    // Properties hold one value: their default, a round number (equal bounds happen) or any.
    const int kind = random.below(10);
    // 40 percent default, 20 percent round number, 40 percent uniform.
    const float constant = kind < 4   ? pinDefaultFloat(pin, 0.0f)
                           : kind < 6 ? random.pick(kRoundBounds)
                                      : random.uniform(-100.0f, 100.0f);
    std::fill(samples.begin(), samples.end(), constant);
}
} // namespace

Schedule makeSchedule(const PinTable& pins, const ScheduleShape& shape, SeededRandom& random) {
    Schedule schedule;
    std::vector<ScheduleStep>& steps = schedule.steps;
    for (const PinInfo& pin : pins) {
        if (takesSignals(pin)) steps.push_back(signalFor(pin, random, true));
    }
    if (!shape.changeSizes) {
        // The block size stays at the largest size throughout. Each block makes 17 calls, the 13
        // listed sizes plus 4 random ones, in shuffled order.
        schedule.firstBlockSize = kLargestBlock;
        for (int block = 0; block < shape.blocks; ++block) {
            std::vector<int> sizes(std::begin(kCallSizes), std::end(kCallSizes));
            for (int extra = 0; extra < 4; ++extra) sizes.push_back(random.between(0, kLargestBlock));
            shuffle(sizes, random);
            for (int samples : sizes) {
                if (random.chance(kSignalPercent / 3)) addSignals(pins, steps, random);
                ScheduleStep call{ScheduleStep::Kind::Process};
                call.samples = samples;
                // The offset is drawn so that offset + samples never passes kLargestBlock.
                call.offset = random.between(0, kLargestBlock - samples);
                steps.push_back(call);
            }
        }
        return schedule;
    }
    // The four visited sizes are always present, so a schedule has at least 4 blocks even when
    // shape.blocks is smaller.
    std::vector<int> sizes(std::begin(kVisitedSizes), std::end(kVisitedSizes));
    while (static_cast<int>(sizes.size()) < shape.blocks) sizes.push_back(random.pick(kBlockSizes));
    shuffle(sizes, random);
    // The first block starts at its own size, so it needs no BlockSize step.
    schedule.firstBlockSize = sizes.front();
    int current = sizes.front();
    for (int size : sizes) {
        // A BlockSize step is emitted only when the size actually differs from the previous
        // block's.
        if (size != current) {
            ScheduleStep change{ScheduleStep::Kind::BlockSize};
            change.samples = size;
            steps.push_back(change);
            current = size;
        }
        if (shape.changeRates && random.chance(kRateChangePercent)) {
            ScheduleStep change{ScheduleStep::Kind::SampleRate};
            change.rate = random.pick(kSampleRates);
            steps.push_back(change);
        }
        if (random.chance(kSignalPercent)) addSignals(pins, steps, random);
        addCalls(size, shape.splitCalls, steps, random);
    }
    return schedule;
}

void setSignal(AudioProbe& probe, const PinInfo& pin, std::uint64_t contents) {
    // A generator seeded from contents makes the fill depend only on the step, so replaying the
    // step gives the same samples or value.
    SeededRandom random(contents);
    if (pin.dataType == PinDataType::Audio) {
        fillSamples(pin, probe.block(pin.index), random);
    } else {
        probe.writeValue(pin.index, valueFor(pin, random));
    }
}

void applyStep(AudioProbe& probe, const ScheduleStep& step) {
    switch (step.kind) {
    case ScheduleStep::Kind::BlockSize:
        probe.setBlockSize(step.samples);
        return;
    case ScheduleStep::Kind::SampleRate:
        probe.setSampleRate(step.rate);
        return;
    case ScheduleStep::Kind::Signal: {
        const PinInfo& pin = probe.pins()[step.pin];
        setSignal(probe, pin, step.contents);
        // The plug state is delivered after the new value has been written.
        if (pin.hasPlug()) probe.deliver(pin.plug, step.plugState);
        return;
    }
    case ScheduleStep::Kind::Process:
        return; // the caller makes the call, with whatever it checks around it
    }
}

} // namespace host
