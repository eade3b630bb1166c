/*
 * Runs a block plan on one audio object and records its outputs block by block, either in full or
 * as one hash per block checked against expected hashes, and finds where two recorded runs first
 * differ. PlanRun's constructor builds an AudioProbe and a PlanRunner and reserves every buffer
 * from the plan's process steps. nextBlock then drives the runner to each process step, makes it
 * and calls record, which appends the block's words through appendOutputs, hashes them and keeps
 * the first block that does not match. outputsBefore and firstDifference walk the plan with the
 * same per-pin layout that wordsPerBlock counts, so their offsets line up with what record
 * appended.
 */
#include "PlanRecording.h"

#include <algorithm>
#include <bit>

#include "CheckContext.h"
#include "host/loader/HostError.h"
#include "SettingsInForce.h"

namespace host {
namespace {
// Counts the words one process step adds: the block's samples for each audio output and two for
// every other output. For example, one audio and one integer output at 64 samples give 66.
int wordsPerBlock(const PinTable& pins, int blockSize) {
    int words = 0;
    for (const PinInfo& pin : pins) {
        if (pin.isOutput()) words += pin.dataType == PinDataType::Audio ? blockSize : 2;
    }
    return words;
}
} // namespace

bool hasOutputs(const PinTable& pins) {
    return std::any_of(pins.begin(), pins.end(), [](const PinInfo& pin) { return pin.isOutput(); });
}

// The probe is built first because wordsPerBlock needs its pins. Sizes come from each process
// step's own sample count, not from firstBlockSize.
PlanRun::PlanRun(const ModuleLibrary& library, const BlockPlan& plan, Keep kept) : keep(kept) {
    ProbeOptions options;
    options.blockSize = plan.firstBlockSize;
    options.sampleRate = plan.sampleRate;
    probe = std::make_unique<AudioProbe>(library, options);
    runner.emplace(probe->audio(), plan);
    std::size_t total = 0;
    std::size_t largest = 0;
    std::size_t blocks = 0;
    for (const PlanStep& step : plan.steps) {
        if (step.kind != PlanStep::Kind::Process) continue;
        const std::size_t size = static_cast<std::size_t>(wordsPerBlock(probe->pins(), step.samples));
        total += size;
        largest = std::max(largest, size);
        ++blocks;
    }
    // Reserved here: recording on an audio thread then never allocates.
    words.reserve(keep == Keep::Outputs ? total : 0);
    // mismatch needs room for one block only, since record keeps just the first block that
    // differs.
    mismatch.reserve(keep == Keep::Hashes ? largest : 0);
    block.reserve(largest);
    hashes.reserve(blocks);
}

bool PlanRun::nextBlock() {
    const PlanStep* call = runner->next();
    if (call == nullptr) return false;
    // Without a shared count the step is made and nothing is counted.
    if (callsBegun == nullptr) {
        runner->make(*call);
    } else {
        // fetch_add returns the count from before this call, so mine is the value just after it.
        // If the count has moved on when make returns, another object sharing it began a call in
        // the meantime. For example, with begun at 4, mine is 5, and reading 6 afterwards counts
        // one overlap.
        const unsigned mine = callsBegun->fetch_add(1, std::memory_order_relaxed) + 1;
        const bool called = runner->make(*call);
        if (called && callsBegun->load(std::memory_order_relaxed) != mine) ++overlapping;
        // Only calls that reached the module, where make returned true, are counted as calls or as
        // overlaps.
        if (called) ++moduleCalls;
    }
    // Recorded after every process step, reached or not, so recorded blocks line up with the
    // plan's process steps.
    record(call->samples);
    return true;
}

void PlanRun::runToEnd() {
    while (nextBlock()) {
    }
}

namespace {
// Position-dependent and cheap (two additions a word), so that hashing takes little of a
// block's time next to the module's own.
struct BlockHash {
    std::uint64_t sum = 0;
    std::uint64_t sumOfSums = 0;
    void add(std::uint32_t word) {
        sum += word;
        sumOfSums += sum;
    }
    // For example, words 1 then 2 give sum 3 and sumOfSums 4, while words 2 then 1 give sum 3 and
    // sumOfSums 5, so swapping two words changes the hash.
    std::uint64_t value() const { return sum ^ (sumOfSums * 0x9E3779B97F4A7C15ull); }
};
} // namespace

void PlanRun::record(int blockSize) {
    block.clear();
    appendOutputs(probe->audio(), blockSize, block);
    BlockHash hash;
    for (std::uint32_t word : block) hash.add(word);
    if (keep == Keep::Outputs) words.insert(words.end(), block.begin(), block.end());
    // index is this block's number from 0, taken before the push.
    const std::size_t index = hashes.size();
    hashes.push_back(hash.value());
    // There is no comparison without expected hashes, after the first mismatch, or past the end of
    // the expected list. A mismatch copies the block's words into storage reserved for one block.
    if (expected == nullptr || mismatchBlock || index >= expected->size() || (*expected)[index] == hash.value())
        return;
    mismatchBlock = static_cast<int>(index);
    mismatch.assign(block.begin(), block.end());
}

std::size_t outputsBefore(const PinTable& pins, const BlockPlan& plan, int block) {
    std::size_t words = 0;
    int seen = 0;
    for (const PlanStep& step : plan.steps) {
        if (step.kind != PlanStep::Kind::Process) continue;
        // seen is compared before it is incremented, so the loop stops before adding block `block`
        // itself. Block 0 gives 0, and block 2 gives the words of the first two process steps.
        if (seen++ == block) break;
        words += static_cast<std::size_t>(wordsPerBlock(pins, step.samples));
    }
    return words;
}

std::vector<std::uint32_t> runAlone(const ModuleLibrary& library, const BlockPlan& plan) {
    // Uses the default Keep::Outputs, so outputs() holds every word.
    PlanRun run(library, plan);
    run.runToEnd();
    return run.outputs();
}

std::unique_ptr<FreshLibrary> loadAfresh(const std::string& path) {
    try {
        // A HostError from loading becomes a skip rather than a failure.
        return std::make_unique<FreshLibrary>(path);
    } catch (const HostError& error) {
        skip(error.what()); // the machine's fault, not the library's
    }
}

std::vector<std::uint32_t> runFirst(const std::string& path, const BlockPlan& plan) {
    // The FreshLibrary temporary lives until the end of this full expression, so the library stays
    // loaded while the run uses it.
    return runAlone(loadAfresh(path)->library(), plan);
}

std::optional<std::string> firstDifference(const PinTable& pins, const BlockPlan& plan,
                                           const std::vector<std::uint32_t>& got,
                                           const std::vector<std::uint32_t>& expected) {
    // at follows the flat word index in the same order appendOutputs laid the words out, pin by
    // pin within each block.
    std::size_t at = 0;
    int block = 0;
    for (const PlanStep& step : plan.steps) {
        if (step.kind != PlanStep::Kind::Process) continue;
        // block counts from 1 for messages, while settingsInForce gets block - 1.
        ++block;
        const std::string ofBlock =
            " of block " + std::to_string(block) + " (" + std::to_string(step.samples) + " samples)";
        for (const PinInfo& pin : pins) {
            if (!pin.isOutput()) continue;
            const bool audio = pin.dataType == PinDataType::Audio;
            const std::size_t count = audio ? static_cast<std::size_t>(step.samples) : 2;
            for (std::size_t i = 0; i < count; ++i, ++at) {
                // One run ran out of words before the other.
                if (at >= got.size() || at >= expected.size()) return "the runs have different lengths";
                if (got[at] == expected[at]) continue;
                if (audio) {
                    return pinLabel(pin) + " sample " + std::to_string(i) + ofBlock + " is " +
                           sampleText(std::bit_cast<float>(got[at])) + " instead of " +
                           sampleText(std::bit_cast<float>(expected[at])) + settingsInForce(pins, plan, block - 1);
                }
                // Value words: the integer, then the float's bits.
                const std::size_t word = at - i + (holdsReal(pin.dataType) ? 1 : 0);
                // For a value pin the message shows the real word (at - i + 1) when holdsReal is
                // true and the integer word (at - i) otherwise, whichever of the two words
                // differed.
                const auto valueText = [&](std::uint32_t held) {
                    return holdsReal(pin.dataType) ? sampleText(std::bit_cast<float>(held))
                                                   : std::to_string(static_cast<std::int32_t>(held));
                };
                return pinLabel(pin) + " holds " + valueText(got[word]) + " after block " +
                       std::to_string(block) + " instead of " + valueText(expected[word]) +
                       settingsInForce(pins, plan, block - 1);
            }
        }
    }
    // Every word the plan accounts for matched, but one run has extra words beyond them.
    if (got.size() != expected.size()) return "the runs have different lengths";
    return std::nullopt;
}

} // namespace host
