// The outputs of one audio-side object running a plan of whole blocks, for the checks that
// compare objects with each other: the same plan gives any object the same values, block sizes
// and events, so an object that depends on nothing else gives the same output bits every time.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AudioProbe.h"
#include "BlockPlan.h"
#include "FreshLibrary.h"
#include "PlanRunner.h"
#include "host/loader/ModuleLibrary.h"
#include "host/runtime/PinTable.h"

namespace host {

// Whether the module has anything a plan's outputs are made of.
bool hasOutputs(const PinTable& pins);

// One object carrying out a plan block by block. Its outputs are, per block, every output's
// samples (audio) or its member's two value words (any other data type); a run keeps them all,
// or for long runs only a hash of each block.
class PlanRun {
public:
    enum class Keep { Outputs, Hashes };
    // Creates and opens the object, like AudioProbe.
    PlanRun(const ModuleLibrary& library, const BlockPlan& plan, Keep keep = Keep::Outputs);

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
    void close() {
        runner.reset();
        probe.reset();
    }

    // Keep::Outputs: every block's outputs, one after the other.
    const std::vector<std::uint32_t>& outputs() const { return words; }
    const std::vector<std::uint64_t>& blockHashes() const { return hashes; }
    // The block (from 0) whose outputs differ from the expected hash first, and those outputs.
    std::optional<int> firstMismatch() const { return mismatchBlock; }
    const std::vector<std::uint32_t>& mismatchOutputs() const { return mismatch; }

private:
    void record(int blockSize);

    Keep keep;
    std::unique_ptr<AudioProbe> probe;
    std::optional<PlanRunner> runner;
    std::vector<std::uint32_t> words; // Keep::Outputs only
    std::vector<std::uint64_t> hashes;
    const std::vector<std::uint64_t>* expected = nullptr;
    std::optional<int> mismatchBlock;
    std::vector<std::uint32_t> mismatch;
    std::vector<std::uint32_t> block; // the outputs of the block just run
    std::atomic<unsigned>* callsBegun = nullptr;
    long overlapping = 0;
    long moduleCalls = 0;
};

// Where block `block` (from 0) begins in the outputs of a run of `plan`.
std::size_t outputsBefore(const PinTable& pins, const BlockPlan& plan, int block);

// The outputs of `plan` from a fresh object alone.
std::vector<std::uint32_t> runAlone(const ModuleLibrary& library, const BlockPlan& plan);

// The library at `path` loaded afresh (FreshLibrary), with statics nothing has touched; the
// check is blocked when it cannot be.
std::unique_ptr<FreshLibrary> loadAfresh(const std::string& path);
// The outputs of `plan` from the first object of a fresh load: what the object gives when
// nothing else the process did can reach it.
std::vector<std::uint32_t> runFirst(const std::string& path, const BlockPlan& plan);

// Where two runs of `plan` first differ ("pin 1 \"Out\" sample 37 of block 5 (509 samples) is
// 0.25 (0x3e800000) instead of 0.5 (0x3f000000)"); nothing when every word is the same.
std::optional<std::string> firstDifference(const PinTable& pins, const BlockPlan& plan,
                                           const std::vector<std::uint32_t>& got,
                                           const std::vector<std::uint32_t>& expected);

} // namespace host
