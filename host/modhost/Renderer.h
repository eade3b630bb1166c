// Runs a module over a signal, block by block, the way a host's audio loop would: the first
// audio input takes the signal, property pins hold their values (changed at given times), and
// the first audio output is recorded. A module without audio pins but with a float input and
// an output (a float-to-list module) is driven at control rate instead: the signal's value at
// the start of each block goes to the float input, and the output's value is held for the
// block.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/runtime/ModuleInstance.h"
#include "PinAssignment.h"
#include "PinRoles.h"
#include "ProgressBar.h"
#include "SampleSink.h"
#include "SampleSource.h"

namespace host {

struct BlockSizeChange {
    std::int64_t atSample = 0; // takes effect at the first block that starts at or after it
    int size = 0;
};

struct RenderPlan {
    double sampleRate = 44100.0;
    std::int64_t totalSamples = 0;
    // For an input whose length is not known (a pipe): the render stops where the input ends,
    // after at most totalSamples.
    bool untilInputEnds = false;
    int blockSize = 1024; // at the start
    std::vector<BlockSizeChange> blockChanges;
    // Untimed settings are made before the first block, in the order given. A timed change of
    // an audio pin writes the new value into its buffer from that very sample on, and the
    // module is told at the start of that block (a module that reads the pin once per block
    // follows at its next block); a timed change of any other pin is made at the start of the
    // first block at or after its time.
    std::vector<PinAssignment> settings;

    int largestBlock() const;
};

enum class RenderMode {
    Audio,   // first audio input -> first audio output, sample by sample
    Control, // first float input -> first other output, one value per block
};

struct RenderSummary {
    std::int64_t samples = 0;
    long blocks = 0;
    std::int64_t processCalls = 0; // fewer than blocks when the module asked to sleep
    // Every block size the module was told, in the order first told (a block that the end of
    // the render cuts short does not count).
    std::vector<int> blockSizes;
};

class Renderer {
public:
    // `instance` must have been made with a block size of at least plan.largestBlock(). Throws
    // HostError when the module has nothing render can drive, UsageError when a setting
    // targets the driven pin.
    // Throws HostError for a module with nothing to drive, naming it `moduleName`.
    Renderer(ModuleInstance& instance, const std::string& moduleName, const PinRoles& roles, RenderPlan plan);

    RenderMode mode() const { return renderMode; }
    int drivenPin() const { return driven; }
    int recordedPin() const { return recorded; }

    RenderSummary run(const SampleSource& input, SampleSink& sink, ProgressBar* progress = nullptr);

private:
    struct TimedChange {
        std::int64_t sample;
        PinAssignment assignment;
    };
    float recordedValue() const;

    ModuleInstance& instance;
    RenderPlan plan;
    RenderMode renderMode = RenderMode::Audio;
    int driven = -1;
    int recorded = -1;
    std::vector<TimedChange> audioChanges;   // by sample
    std::vector<TimedChange> controlChanges; // by sample
};

} // namespace host
