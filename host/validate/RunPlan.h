// A seeded run of whole blocks for one audio-side object, for the checks that compare objects
// with each other: the same plan gives any object the same values, block sizes and events, so
// an object that depends on nothing else gives the same output bits every time.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AudioProbe.h"
#include "SeededRandom.h"
#include "host/loader/ModuleLibrary.h"
#include "host/runtime/PinTable.h"
#include "host/runtime/PinValue.h"

namespace host {

struct PlanStep {
    enum class Kind { Value, BlockSize, Process };
    Kind kind = Kind::Process;
    int pin = 0;             // Value
    int samples = 0;         // BlockSize: the new size; Process: the block's size
    PinValue value;          // Value of a pin that is not audio; an audio property's constant in `real`
    std::uint64_t noise = 0; // Value of an audio input: the seed of its samples
};

// What an object is set to before it runs: its sample rate and a value for every property.
struct PlanSettings {
    float sampleRate = 44100.0f;
    std::vector<PlanStep> values;
};

struct PlanShape {
    int blocks = 16;
    bool changeSizes = true; // false: every block has the first block's size
    int smallestBlock = 1;
    int inputChangePercent = 25; // of the blocks, those before which an input changes
};

struct RunPlan {
    float sampleRate = 44100.0f;
    int firstBlockSize = 0;
    std::vector<PlanStep> steps;
};

// Values within what the pin table says: list pins take their items, booleans 0 or 1, audio
// properties a constant, floats and integers moderate numbers.
PlanSettings drawSettings(const PinTable& pins, SeededRandom& random);
bool sameSettings(const PlanSettings& a, const PlanSettings& b);
// The settings first, then a value for every input, then blocks; now and then an input gets a
// new value between blocks (an audio input: new noise).
RunPlan makeRunPlan(const PinTable& pins, const PlanSettings& settings, const PlanShape& shape,
                    SeededRandom& random);

// Whether the module has anything a plan's outputs are made of.
bool hasOutputs(const PinTable& pins);

// One object carrying out a plan block by block. Its outputs are, per block, every output's
// samples (audio) or its member's two value words (any other data type); a run keeps them all,
// or for long runs only a hash of each block.
class PlanRun {
public:
    enum class Keep { Outputs, Hashes };
    // Creates and opens the object, like AudioProbe.
    PlanRun(const ModuleLibrary& library, const RunPlan& plan, Keep keep = Keep::Outputs);

    // Keep::Hashes: the outputs of the first block whose hash is not the one expected for it
    // are kept (firstMismatch()).
    void expectHashes(const std::vector<std::uint64_t>& hashes) { expected = &hashes; }
    // Counts this object's process calls during which another object sharing `begun` began one
    // (on another core, or while this one was stopped inside by the scheduler).
    void shareCallCount(std::atomic<unsigned>& begun) { callsBegun = &begun; }
    long overlaps() const { return overlapping; }
    // With a shared call count: the process calls that reached the module (not asleep).
    long calls() const { return moduleCalls; }

    // [audio thread] the plan's steps up to and including its next block; false when none is left.
    bool nextBlock();
    // [audio thread] the rest of the plan.
    void runToEnd();
    // Closes the object (dispatch 1).
    void close() { probe.reset(); }

    // Keep::Outputs: every block's outputs, one after the other.
    const std::vector<std::uint32_t>& outputs() const { return words; }
    const std::vector<std::uint64_t>& blockHashes() const { return hashes; }
    // The block (from 0) whose outputs differ from the expected hash first, and those outputs.
    std::optional<int> firstMismatch() const { return mismatchBlock; }
    const std::vector<std::uint32_t>& mismatchOutputs() const { return mismatch; }

private:
    void apply(const PlanStep& step);
    void record(int blockSize);

    const RunPlan& plan;
    Keep keep;
    std::unique_ptr<AudioProbe> probe;
    std::vector<int> outputPins;
    std::size_t next = 0;
    std::vector<std::uint32_t> words; // Keep::Outputs only
    std::vector<std::uint64_t> hashes;
    const std::vector<std::uint64_t>* expected = nullptr;
    std::optional<int> mismatchBlock;
    std::vector<std::uint32_t> mismatch;
    std::atomic<unsigned>* callsBegun = nullptr;
    long overlapping = 0;
    long moduleCalls = 0;
};

// `plan` cut after its first `blocks` blocks.
RunPlan firstBlocks(const RunPlan& plan, int blocks);
// Where block `block` (from 0) begins in the outputs of a run of `plan`.
std::size_t outputsBefore(const PinTable& pins, const RunPlan& plan, int block);

// The outputs of `plan` from a fresh object alone.
std::vector<std::uint32_t> runAlone(const ModuleLibrary& library, const RunPlan& plan);

// Where two runs of `plan` first differ ("pin 1 \"Out\" sample 37 of block 5 (509 samples) is
// 0.25 (0x3e800000) instead of 0.5 (0x3f000000)"); nothing when every word is the same.
std::optional<std::string> firstDifference(const PinTable& pins, const RunPlan& plan,
                                           const std::vector<std::uint32_t>& got,
                                           const std::vector<std::uint32_t>& expected);

} // namespace host
