// A seeded plan of what a host does to one audio-side object, block by block: sample rates,
// block sizes, values on pins, events and process calls. Every check that runs blocks makes a
// plan and runs it with PlanRunner, so that the same plan gives any object the same inputs,
// and a seed printed by a failing check gives the same plan again on either platform.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "SeededRandom.h"
#include "host/runtime/PinTable.h"
#include "host/runtime/PinValue.h"

namespace host {

// What a Signal step puts on a pin: an audio pin's whole buffer, another pin's member.
struct PinSignal {
    enum class Fill {
        Value,       // `value` (an audio pin: value.real in every sample)
        Noise,       // uniform in [-level, level), specialPercent of the samples special values
        Alternating, // level, -level, level, ...
        Denormal,    // random denormal numbers of either sign
    };
    Fill fill = Fill::Value;
    PinValue value;
    float level = 1.0f;
    int specialPercent = 0;
    SeededRandom samples{0}; // what the samples are drawn from

    static PinSignal of(PinValue value);
    static PinSignal noise(SeededRandom samples, float level, int specialPercent = 0);
    static PinSignal alternating(float level);
    static PinSignal denormals(SeededRandom samples);

    // An audio pin's samples: the same ones every time.
    void draw(std::span<float> into) const;
    // What a pin that is not audio takes: `value`, or the first sample of the other fills.
    PinValue memberValue() const;
};
// Values compared by their bits.
bool operator==(const PinSignal& a, const PinSignal& b);

struct PlanStep {
    enum class Kind { SampleRate, BlockSize, Signal, Event, Process };
    Kind kind = Kind::Process;
    int pin = 0;            // Signal
    int plug = 0;           // Event
    int state = 0;          // Event: the plug state
    int samples = 0;        // BlockSize: the new size; Process: the sample count
    int offset = 0;         // Process
    bool endsBlock = true;  // Process: the block's last call
    float rate = 0.0f;      // SampleRate
    PinSignal signal;       // Signal

    bool operator==(const PlanStep&) const = default;
};

struct BlockPlan {
    float sampleRate = 44100.0f; // what the object is opened with
    int firstBlockSize = 256;
    std::vector<PlanStep> steps;

    void setRate(float rate);
    void setBlockSize(int samples);
    void signal(int pin, const PinSignal& signal);
    void event(int plug, int state);
    // A Signal, then an Event for the pin's plug when it has one: audio inputs stream, every
    // other pin changed once.
    void change(const PinInfo& pin, const PinSignal& signal);
    void process(int offset, int samples, bool endsBlock = true);
    int calls() const;
};

// ---- plans for the processing checks ----

struct ProcessingShape {
    // True: the block size (and, with changeRates, the sample rate) changes between blocks and
    // calls cover each block. False: blocks of the largest size with calls of every size at
    // random offsets.
    bool changeSizes = true;
    bool changeRates = true;
    bool splitCalls = true; // several calls per block, 0-sample calls among them
    int blocks = 64;
};

inline constexpr int kLargestPlanBlock = 4096;

// Values on every input and property at first and now and then later, finite and at most
// 1000 in size, announced with events in every plug state.
BlockPlan processingPlan(const PinTable& pins, const ProcessingShape& shape, SeededRandom& random);
// New values for a pin as the processing plans give them, drawn from `seed`.
PinSignal variedSignal(const PinInfo& pin, std::uint64_t seed);

// ---- plans for the state checks: whole blocks, compared between objects ----

// A sample rate and a value for every property (a Signal and its Event each), within what the
// pin table says: list pins take their items, booleans 0 or 1, audio properties a constant,
// floats and integers moderate numbers.
struct PlanSettings {
    float sampleRate = 44100.0f;
    std::vector<PlanStep> steps;
    bool operator==(const PlanSettings&) const = default;
};

struct StateShape {
    int blocks = 16;
    bool changeSizes = true; // false: every block has the first block's size
    int smallestBlock = 1;
    int inputChangePercent = 25; // of the blocks, those before which an input changes
};

PlanSettings drawSettings(const PinTable& pins, SeededRandom& random);
// The settings first, then a value for every input, then blocks; now and then an input gets a
// new value between blocks (an audio input: new noise).
BlockPlan statePlan(const PinTable& pins, const PlanSettings& settings, const StateShape& shape,
                    SeededRandom& random);
// `plan` cut after its first `blocks` blocks.
BlockPlan firstBlocks(const BlockPlan& plan, int blocks);

} // namespace host
