// A seeded run of blocks for the processing checks: block sizes, sample rates, new values on
// the pins (each announced with an event) and the process calls that cover each block. The
// same schedule applied to two objects gives both exactly the same inputs.
#pragma once

#include <cstdint>
#include <vector>

#include "AudioProbe.h"
#include "SeededRandom.h"
#include "host/runtime/PinTable.h"

namespace host {

struct ScheduleStep {
    enum class Kind { BlockSize, SampleRate, Signal, Process };
    Kind kind;
    int pin = 0;                // Signal
    int plugState = 0;          // Signal
    int samples = 0;            // BlockSize: the new size; Process: the sample count
    int offset = 0;             // Process
    float rate = 0.0f;          // SampleRate
    std::uint64_t contents = 0; // Signal: seed of the new values
};

struct ScheduleShape {
    // True: the block size (and, with changeRates, the sample rate) changes between blocks and
    // calls cover each block. False: one block of 4096 samples with calls of every size at
    // random offsets.
    bool changeSizes = true;
    bool changeRates = true;
    bool splitCalls = true; // several calls per block, 0-sample calls among them
    int blocks = 64;
};

struct Schedule {
    int firstBlockSize = 0; // what the object is opened with
    std::vector<ScheduleStep> steps;
};

Schedule makeSchedule(const PinTable& pins, const ScheduleShape& shape, SeededRandom& random);

// New values on a pin, as a Signal step gives them, without the event.
void setSignal(AudioProbe& probe, const PinInfo& pin, std::uint64_t contents);

// Carries out a step other than Process: dispatch 3 or 2, or new values on a pin followed by
// an event for its plug. Values are finite and of moderate size (at most 1000).
void applyStep(AudioProbe& probe, const ScheduleStep& step);

} // namespace host
