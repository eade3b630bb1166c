/*
 * Builds the step lists that validation runs an audio-side object through. Processing plans vary
 * signals, block sizes, sample rates and call splits, while state plans use settled values drawn
 * from each pin's default or list. Every choice comes from a SeededRandom, so one seed gives one
 * plan. A PinSignal stores how to fill a buffer or member rather than the samples themselves, and
 * draw rebuilds the samples from its own copy of the generator. Plans are only appended to, with a
 * signal step before the event for the same plug, and firstBlocks cuts a plan after a given number
 * of block-ending process calls.
 */
#include "BlockPlan.h"

#include <algorithm>
#include <bit>

#include "ListText.h"
#include "ShuffleOrder.h"
#include "framework/Plug.h"
#include "host/runtime/PinDefault.h"

namespace host {
namespace {
// Sizes every changing processing plan visits, the rest picked at random from the same list.
constexpr int kVisitedSizes[] = {1, 13, 509, kLargestPlanBlock};
// Block sizes mix powers of two, their neighbours and primes; plans with changing sizes pad their
// visited sizes up to shape.blocks from this list.
constexpr int kBlockSizes[] = {1,   2,   3,   5,    7,    13,   31,   64,           127,
                               128, 257, 509, 1000, 1021, 1024, 2039, kLargestPlanBlock};
// Call sizes for plans with a fixed block size, including 0 for an empty call.
constexpr int kCallSizes[] = {0, 1, 2, 3, 5, 7, 13, 31, 127, 509, 1021, 4093, kLargestPlanBlock};
constexpr float kSampleRates[] = {8000.0f, 11025.0f, 22050.0f, 44100.0f, 48000.0f, 96000.0f, 192000.0f};
constexpr int kSignalPercent = 30;
constexpr int kRateChangePercent = 25;
constexpr int kMaxPieces = 4;

// Values that reach edges of float arithmetic without being large: signed zeros, a
// subnormal, tiny and round numbers.
constexpr float kSpecialValues[] = {0.0f, -0.0f, 1.0f, -1.0f, 1e-30f, 1e-40f, 0.5f, 1000.0f, -1000.0f};
constexpr float kNoiseLevels[] = {1.0f, 10.0f, 1000.0f};
constexpr float kRoundBounds[] = {0.0f, 1.0f, -1.0f, 5.0f, 10.0f};
constexpr int kSpecialSamplePercent = 3;

// The state checks' plans: block sizes hosts use, rates they run at.
constexpr int kStateBlockSizes[] = {1, 16, 31, 64, 100, 128, 256, 509, 512, 1000, 1024};
constexpr float kStateSampleRates[] = {22050.0f, 44100.0f, 48000.0f, 96000.0f};
constexpr float kStateNoiseLevels[] = {1.0f, 100.0f};
constexpr int kDefaultPercent = 30;

// Inputs and properties take signals; outputs only produce them.
bool takesSignals(const PinInfo& pin) { return pin.direction != PinDirection::Output; }
bool isInput(const PinInfo& pin) { return pin.direction == PinDirection::Input; }

PinValue variedValue(const PinInfo& pin, SeededRandom& random) {
    switch (pin.dataType) {
    case PinDataType::Float:
        // One float in five is a special value; the rest are uniform in [-100, 100].
        return PinValue::ofFloat(random.chance(20) ? random.pick(kSpecialValues) : random.uniform(-100.0f, 100.0f));
    case PinDataType::Boolean:
        return PinValue::ofInteger(random.below(2));
    case PinDataType::List: {
        // List pins mostly pick a listed item. When the text has a problem, or on the other 20%,
        // they get a small number in [-5, 5] that may not be in the list.
        if (pin.listText) {
            const ListItems items = readListText(*pin.listText);
            if (items.problem.empty() && random.chance(80)) {
                return PinValue::ofInteger(
                    items.values[static_cast<std::size_t>(random.below(static_cast<int>(items.values.size())))]);
            }
        }
        return PinValue::ofInteger(random.between(-5, 5));
    }
    default:
        return PinValue::ofInteger(random.between(-1000, 1000));
    }
}

// Audio inputs mostly stream; everything else changes once now and then.
int variedState(const PinInfo& pin, SeededRandom& random, bool first) {
    // The condition groups as (first || chance(70)): an audio input's first state always streams,
    // and later states stream 70% of the time and otherwise take 0 or 1.
    if (pin.dataType == PinDataType::Audio && isInput(pin))
        return first || random.chance(70) ? kPlugStreaming : random.between(0, 1);
    return random.chance(80) ? kPlugChangedOnce : kPlugStatic;
}

void addVariedSignal(BlockPlan& plan, const PinInfo& pin, SeededRandom& random, bool first) {
    // The seed is drawn before the state, so the signal depends on that seed alone; swapping the
    // two draws would change every plan for a given seed.
    const std::uint64_t seed = random.next();
    const int state = variedState(pin, random, first);
    plan.signal(pin.index, variedSignal(pin, seed));
    // Pins without a plug get only their signal step.
    if (pin.hasPlug()) plan.event(pin.plug, state);
}

void addVariedSignals(const PinTable& pins, BlockPlan& plan, SeededRandom& random) {
    std::vector<int> candidates;
    for (const PinInfo& pin : pins) {
        if (takesSignals(pin)) candidates.push_back(pin.index);
    }
    if (candidates.empty()) return;
    // One or two changes, possibly to the same pin twice.
    const int changes = random.between(1, 2);
    for (int i = 0; i < changes; ++i) {
        const int pin = candidates[static_cast<std::size_t>(random.below(static_cast<int>(candidates.size())))];
        addVariedSignal(plan, pins[pin], random, false);
    }
}

void addCalls(int blockSize, bool split, BlockPlan& plan, SeededRandom& random) {
    std::vector<int> cuts = {0, blockSize};
    if (split) {
        // Between 1 and 4 pieces, but never more than blockSize; a blockSize of 1 gives one piece,
        // so between(1, 0) is never asked for.
        const int pieces = random.between(1, std::min(kMaxPieces, blockSize));
        while (static_cast<int>(cuts.size()) < pieces + 1) {
            // Cuts are distinct and strictly inside the block, so each piece has at least one
            // sample until the optional extra cut is added.
            const int cut = random.between(1, blockSize - 1);
            if (std::find(cuts.begin(), cuts.end(), cut) == cuts.end()) cuts.push_back(cut);
        }
        if (random.chance(30)) cuts.push_back(random.between(0, blockSize)); // a 0-sample call
        // Example: blockSize 509 with cuts {0, 509, 100, 300} sorts into calls (0, 100), (100,
        // 200) and (300, 209), and only the last ends the block. A repeated cut gives a call of 0
        // samples.
        std::sort(cuts.begin(), cuts.end());
    }
    for (std::size_t i = 0; i + 1 < cuts.size(); ++i)
        plan.process(cuts[i], cuts[i + 1] - cuts[i], i + 2 == cuts.size());
}

float moderateNumber(const PinInfo& pin, SeededRandom& random) {
    // When the pin has a readable default, 30% of the draws use it.
    if (pinDefault(pin) && random.chance(kDefaultPercent)) return pinDefaultFloat(pin, 0.0f);
    return random.uniform(-100.0f, 100.0f);
}

// A value within what the pin table says, for the state plans.
PinSignal settledSignal(const PinInfo& pin, SeededRandom& random) {
    switch (pin.dataType) {
    case PinDataType::Audio:
        if (isInput(pin)) {
            // The noise gets its own generator, seeded from the plan's generator, and no special
            // samples.
            SeededRandom samples(random.next());
            const float level = samples.pick(kStateNoiseLevels);
            return PinSignal::noise(samples, level, 0);
        }
        return PinSignal::of(PinValue::ofFloat(moderateNumber(pin, random)));
    case PinDataType::Float:
        return PinSignal::of(PinValue::ofFloat(moderateNumber(pin, random)));
    case PinDataType::Boolean:
        return PinSignal::of(PinValue::ofInteger(random.below(2)));
    case PinDataType::List: {
        const ListItems items = pin.listText ? readListText(*pin.listText) : ListItems{};
        if (items.problem.empty() && !items.values.empty()) {
            return PinSignal::of(PinValue::ofInteger(
                items.values[static_cast<std::size_t>(random.below(static_cast<int>(items.values.size())))]));
        }
        // With no usable items, the pin takes its default's integer, or 0 when it has no default.
        return PinSignal::of(PinValue::ofInteger(pinDefault(pin).value_or(PinValue{}).integer));
    }
    default:
        return PinSignal::of(PinValue::ofInteger(random.between(-1000, 1000)));
    }
}

void addSettledSignal(BlockPlan& plan, const PinInfo& pin, SeededRandom& random) {
    plan.change(pin, settledSignal(pin, random));
}
} // namespace

bool operator==(const PinSignal& a, const PinSignal& b) {
    // Floats compare by bit pattern, so 0.0 and -0.0 differ and a NaN equals itself.
    return a.fill == b.fill && a.value.integer == b.value.integer &&
           std::bit_cast<std::uint32_t>(a.value.real) == std::bit_cast<std::uint32_t>(b.value.real) &&
           a.level == b.level && a.specialPercent == b.specialPercent && a.samples == b.samples;
}

PinSignal PinSignal::of(PinValue value) {
    PinSignal signal;
    signal.value = value;
    return signal;
}

PinSignal PinSignal::noise(SeededRandom samples, float level, int specialPercent) {
    PinSignal signal;
    signal.fill = Fill::Noise;
    signal.samples = samples;
    signal.level = level;
    signal.specialPercent = specialPercent;
    return signal;
}

PinSignal PinSignal::alternating(float level) {
    PinSignal signal;
    signal.fill = Fill::Alternating;
    signal.level = level;
    return signal;
}

PinSignal PinSignal::denormals(SeededRandom samples) {
    PinSignal signal;
    signal.fill = Fill::Denormal;
    signal.samples = samples;
    return signal;
}

void BlockPlan::setRate(float rate) {
    PlanStep step;
    step.kind = PlanStep::Kind::SampleRate;
    step.rate = rate;
    steps.push_back(step);
}

void BlockPlan::setBlockSize(int samples) {
    PlanStep step;
    step.kind = PlanStep::Kind::BlockSize;
    step.samples = samples;
    steps.push_back(step);
}

void BlockPlan::signal(int pin, const PinSignal& signal) {
    PlanStep step;
    step.kind = PlanStep::Kind::Signal;
    step.pin = pin;
    step.signal = signal;
    steps.push_back(step);
}

void BlockPlan::event(int plug, int state) {
    PlanStep step;
    step.kind = PlanStep::Kind::Event;
    step.plug = plug;
    step.state = state;
    steps.push_back(step);
}

void BlockPlan::change(const PinInfo& pin, const PinSignal& given) {
    signal(pin.index, given);
    // Audio inputs are announced as streaming, and every other plugged pin as changed once.
    if (pin.hasPlug())
        event(pin.plug, isInput(pin) && pin.dataType == PinDataType::Audio ? kPlugStreaming : kPlugChangedOnce);
}

void BlockPlan::process(int offset, int samples, bool endsBlock) {
    PlanStep step;
    step.kind = PlanStep::Kind::Process;
    step.offset = offset;
    step.samples = samples;
    step.endsBlock = endsBlock;
    steps.push_back(step);
}

int BlockPlan::calls() const {
    return static_cast<int>(std::count_if(steps.begin(), steps.end(),
                                          [](const PlanStep& step) { return step.kind == PlanStep::Kind::Process; }));
}

PinSignal variedSignal(const PinInfo& pin, std::uint64_t seed) {
    SeededRandom random(seed);
    if (pin.dataType != PinDataType::Audio) return PinSignal::of(variedValue(pin, random));
    // kind, from 0 to 9, picks the mix. For an audio input, 0-5 give noise with 3% special
    // samples, 6-7 a special constant and 8-9 the default. For other audio pins, 0-3 give the
    // default, 4-5 a round bound and 6-9 any value.
    const int kind = random.below(10);
    if (isInput(pin)) {
        if (kind < 6) {
            const float level = random.pick(kNoiseLevels);
            return PinSignal::noise(random, level, kSpecialSamplePercent);
        }
        return PinSignal::of(PinValue::ofFloat(kind < 8 ? random.pick(kSpecialValues) : pinDefaultFloat(pin, 0.0f)));
    }
    // Properties hold one value: their default, a round number (equal bounds happen) or any.
    return PinSignal::of(PinValue::ofFloat(kind < 4   ? pinDefaultFloat(pin, 0.0f)
                                         : kind < 6 ? random.pick(kRoundBounds)
                                                    : random.uniform(-100.0f, 100.0f)));
}

BlockPlan processingPlan(const PinTable& pins, const ProcessingShape& shape, SeededRandom& random) {
    BlockPlan plan;
    for (const PinInfo& pin : pins) {
        // Each input and property starts with a signal, and with an event if plugged, before any
        // process step.
        if (takesSignals(pin)) addVariedSignal(plan, pin, random, true);
    }
    if (!shape.changeSizes) {
        // Fixed-size plans run at the largest block. Each call's offset is drawn from [0,
        // kLargestPlanBlock - samples], so the offset plus samples never passes the end.
        plan.firstBlockSize = kLargestPlanBlock;
        for (int block = 0; block < shape.blocks; ++block) {
            std::vector<int> sizes(std::begin(kCallSizes), std::end(kCallSizes));
            for (int extra = 0; extra < 4; ++extra) sizes.push_back(random.between(0, kLargestPlanBlock));
            shuffle(sizes, random);
            for (int samples : sizes) {
                // kSignalPercent / 3 is integer division, giving a 10% chance per call.
                if (random.chance(kSignalPercent / 3)) addVariedSignals(pins, plan, random);
                // endsBlock is false for every call here, so firstBlocks finds no block end in
                // such a plan and returns all of it.
                plan.process(random.between(0, kLargestPlanBlock - samples), samples, false);
            }
        }
        return plan;
    }
    // The list always holds at least the four visited sizes, even when shape.blocks asks for
    // fewer.
    std::vector<int> sizes(std::begin(kVisitedSizes), std::end(kVisitedSizes));
    while (static_cast<int>(sizes.size()) < shape.blocks) sizes.push_back(random.pick(kBlockSizes));
    shuffle(sizes, random);
    plan.firstBlockSize = sizes.front();
    int current = sizes.front();
    for (int size : sizes) {
        // A block-size step is added only when the size changes; the first block's size is carried
        // in firstBlockSize.
        if (size != current) {
            plan.setBlockSize(size);
            current = size;
        }
        if (shape.changeRates && random.chance(kRateChangePercent)) plan.setRate(random.pick(kSampleRates));
        if (random.chance(kSignalPercent)) addVariedSignals(pins, plan, random);
        addCalls(size, shape.splitCalls, plan, random);
    }
    return plan;
}

PlanSettings drawSettings(const PinTable& pins, SeededRandom& random) {
    PlanSettings settings;
    settings.sampleRate = random.pick(kStateSampleRates);
    BlockPlan plan;
    for (const PinInfo& pin : pins) {
        // Only property pins are drawn here. Their steps are moved out so that several state plans
        // can start from the same settings.
        if (pin.direction == PinDirection::Property) addSettledSignal(plan, pin, random);
    }
    settings.steps = std::move(plan.steps);
    return settings;
}

BlockPlan statePlan(const PinTable& pins, const PlanSettings& settings, const StateShape& shape,
                    SeededRandom& random) {
    BlockPlan plan;
    std::vector<int> sizes;
    for (int size : kStateBlockSizes) {
        // Sizes below shape.smallestBlock are left out of the choices.
        if (size >= shape.smallestBlock) sizes.push_back(size);
    }
    const auto pickSize = [&] { return sizes[static_cast<std::size_t>(random.below(static_cast<int>(sizes.size())))]; };
    plan.sampleRate = settings.sampleRate;
    plan.firstBlockSize = pickSize();
    // The property steps come first, then one settled signal for each input, all before the first
    // process call.
    plan.steps = settings.steps;
    std::vector<int> inputs;
    for (const PinInfo& pin : pins) {
        if (!isInput(pin)) continue;
        inputs.push_back(pin.index);
        addSettledSignal(plan, pin, random);
    }
    int size = plan.firstBlockSize;
    for (int block = 0; block < shape.blocks; ++block) {
        if (shape.changeSizes && block > 0) {
            const int next = pickSize();
            // size follows next either way, but a step is added only when the two differ.
            if (next != size) plan.setBlockSize(next);
            size = next;
        }
        if (!inputs.empty() && random.chance(shape.inputChangePercent)) {
            const int pin = inputs[static_cast<std::size_t>(random.below(static_cast<int>(inputs.size())))];
            addSettledSignal(plan, pins[pin], random);
        }
        plan.process(0, size);
    }
    return plan;
}

BlockPlan firstBlocks(const BlockPlan& plan, int blocks) {
    BlockPlan cut = plan;
    int seen = 0;
    for (std::size_t i = 0; i < cut.steps.size(); ++i) {
        const PlanStep& step = cut.steps[i];
        // Only block-ending process steps are counted. With fewer of them than blocks, or with
        // blocks at 0 or below, the whole plan is returned.
        if (step.kind == PlanStep::Kind::Process && step.endsBlock && ++seen == blocks) {
            cut.steps.resize(i + 1);
            break;
        }
    }
    return cut;
}

void PinSignal::draw(std::span<float> into) const {
    // The generator is copied, so a const signal draws the same samples on every call.
    SeededRandom random = samples;
    switch (fill) {
    case Fill::Value:
        std::fill(into.begin(), into.end(), value.real);
        return;
    case Fill::Noise:
        for (float& sample : into) {
            sample = specialPercent > 0 && random.chance(specialPercent) ? random.pick(kSpecialValues)
                                                                          : random.uniform(-level, level);
        }
        return;
    case Fill::Alternating:
        // Even samples get +level and odd samples -level, counted from the start of into.
        for (std::size_t i = 0; i < into.size(); ++i) into[i] = i % 2 == 0 ? level : -level;
        return;
    case Fill::Denormal:
        for (float& sample : into) {
            // The exponent bits are zero and the mantissa is nonzero, so every sample is
            // subnormal, with a random sign.
            const auto mantissa = static_cast<std::uint32_t>(random.between(1, 0x7FFFFF));
            sample = std::bit_cast<float>(mantissa | (random.chance(50) ? 0x80000000u : 0u));
        }
        return;
    }
}

PinValue PinSignal::memberValue() const {
    // For the other fills, the member takes the first sample draw would write: level for
    // alternating, otherwise the first noise or subnormal sample.
    if (fill == Fill::Value) return value;
    float first = 0.0f;
    draw(std::span<float>(&first, 1));
    return PinValue::ofFloat(first);
}

} // namespace host
