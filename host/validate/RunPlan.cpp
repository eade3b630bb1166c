/*
 * Builds reproducible test plans for an audio module and replays them through an AudioProbe. Each
 * plan fixes a sample rate, settings, input values, block-size changes and process steps, all
 * drawn from a SeededRandom. makeRunPlan lays out the steps, and PlanRun replays them one process
 * block at a time, applying the non-process steps before each block. After each block it hashes
 * every output word and, when asked, keeps all of them. Given expected hashes, it keeps the
 * outputs of the first block that differs. firstDifference turns two full recordings into a
 * sentence naming the first differing sample or value.
 */
#include "RunPlan.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>

#include "ListText.h"
#include "framework/Plug.h"
#include "host/runtime/PinDefault.h"

namespace host {
namespace {
// Candidate block sizes. makeRunPlan keeps those at least shape.smallestBlock and draws among them
// uniformly.
constexpr int kBlockSizes[] = {1, 16, 31, 64, 100, 128, 256, 509, 512, 1000, 1024};
constexpr float kSampleRates[] = {22050.0f, 44100.0f, 48000.0f, 96000.0f};
constexpr float kNoiseLevels[] = {1.0f, 100.0f};
// The percent chance that a number pin with a default takes that default instead of a random
// value.
constexpr int kDefaultPercent = 30;

bool isSetting(const PinInfo& pin) { return pin.direction == PinDirection::Property; }
bool isInput(const PinInfo& pin) { return pin.direction == PinDirection::Input; }

// random.chance is drawn only when the pin has a default. Pins without one consume one draw fewer,
// which shifts every later draw made from the same seed.
float moderateNumber(const PinInfo& pin, SeededRandom& random) {
    const std::optional<PinValue> fallback = pinDefault(pin);
    if (fallback && random.chance(kDefaultPercent)) return pinDefaultFloat(pin, 0.0f);
    return random.uniform(-100.0f, 100.0f);
}

PlanStep stepOf(PlanStep::Kind kind, int samples = 0) {
    PlanStep step;
    step.kind = kind;
    step.samples = samples;
    return step;
}

// An audio input gets a noise seed rather than samples, and apply regenerates the whole block from
// it. An audio output gets a single fill value.
PlanStep valueFor(const PinInfo& pin, SeededRandom& random) {
    PlanStep step = stepOf(PlanStep::Kind::Value);
    step.pin = pin.index;
    switch (pin.dataType) {
    case PinDataType::Audio:
        if (isInput(pin)) {
            step.noise = random.next();
        } else {
            step.value = PinValue::ofFloat(moderateNumber(pin, random));
        }
        break;
    case PinDataType::Float:
        step.value = PinValue::ofFloat(moderateNumber(pin, random));
        break;
    case PinDataType::Boolean:
        step.value = PinValue::ofInteger(random.below(2));
        break;
    // Picks one of the parsed list values. When the text fails to parse or lists nothing, it falls
    // back to the default's integer, or to PinValue{}'s integer when there is no default.
    case PinDataType::List: {
        const ListItems items = pin.listText ? readListText(*pin.listText) : ListItems{};
        if (items.problem.empty() && !items.values.empty()) {
            step.value = PinValue::ofInteger(
                items.values[static_cast<std::size_t>(random.below(static_cast<int>(items.values.size())))]);
        } else {
            step.value = PinValue::ofInteger(pinDefault(pin).value_or(PinValue{}).integer);
        }
        break;
    }
    // Every other data type gets an integer between -1000 and 1000.
    default:
        step.value = PinValue::ofInteger(random.between(-1000, 1000));
        break;
    }
    return step;
}

// Floats are compared by their bits, so -0 and +0 differ and a NaN equals only an identical NaN.
// kind and samples are not compared: drawSettings produces only Value steps.
bool sameStep(const PlanStep& a, const PlanStep& b) {
    return a.pin == b.pin && a.noise == b.noise && a.value.integer == b.value.integer &&
           std::bit_cast<std::uint32_t>(a.value.real) == std::bit_cast<std::uint32_t>(b.value.real);
}

// %.9g prints enough digits to tell any two floats apart, followed by the raw bits. For example,
// 1.0f prints as "1 (0x3f800000)".
std::string sampleText(std::uint32_t word) {
    char text[48];
    std::snprintf(text, sizeof text, "%.9g (0x%08x)", static_cast<double>(std::bit_cast<float>(word)),
                  static_cast<unsigned>(word));
    return text;
}

// An audio output adds blockSize words and any other output adds 2 (its integer, then its float
// bits). This is the layout record and firstDifference use. One audio output plus one float output
// at 64 samples gives 66.
int wordsPerBlock(const PinTable& pins, int blockSize) {
    int words = 0;
    for (const PinInfo& pin : pins) {
        if (pin.isOutput()) words += pin.dataType == PinDataType::Audio ? blockSize : 2;
    }
    return words;
}
} // namespace

// The sample rate is drawn first, then one value for each property pin in table order. The same
// seed therefore gives the same settings.
PlanSettings drawSettings(const PinTable& pins, SeededRandom& random) {
    PlanSettings settings;
    settings.sampleRate = random.pick(kSampleRates);
    for (const PinInfo& pin : pins) {
        if (isSetting(pin)) settings.values.push_back(valueFor(pin, random));
    }
    return settings;
}

// The four-iterator std::equal also requires both value lists to have the same length.
bool sameSettings(const PlanSettings& a, const PlanSettings& b) {
    return a.sampleRate == b.sampleRate &&
           std::equal(a.values.begin(), a.values.end(), b.values.begin(), b.values.end(), &sameStep);
}

// Steps go in this order: the settings, then one value for each input pin, then for each block an
// optional size change, an optional input change and a Process step. The first block uses
// firstBlockSize, which reaches the probe through its options, so it needs no BlockSize step. When
// a drawn size equals the current one, no step is pushed, but the draw still happens.
RunPlan makeRunPlan(const PinTable& pins, const PlanSettings& settings, const PlanShape& shape,
                    SeededRandom& random) {
    RunPlan plan;
    std::vector<int> sizes;
    for (int size : kBlockSizes) {
        if (size >= shape.smallestBlock) sizes.push_back(size);
    }
    const auto pickSize = [&] {
        return sizes[static_cast<std::size_t>(random.below(static_cast<int>(sizes.size())))];
    };
    plan.sampleRate = settings.sampleRate;
    plan.firstBlockSize = pickSize();
    plan.steps = settings.values;
    std::vector<int> inputs;
    for (const PinInfo& pin : pins) {
        if (!isInput(pin)) continue;
        inputs.push_back(pin.index);
        plan.steps.push_back(valueFor(pin, random));
    }
    int size = plan.firstBlockSize;
    for (int block = 0; block < shape.blocks; ++block) {
        if (shape.changeSizes && block > 0) {
            const int next = pickSize();
            if (next != size) plan.steps.push_back(stepOf(PlanStep::Kind::BlockSize, next));
            size = next;
        }
        // random.chance is drawn only when there are input pins.
        if (!inputs.empty() && random.chance(shape.inputChangePercent)) {
            const int pin = inputs[static_cast<std::size_t>(random.below(static_cast<int>(inputs.size())))];
            plan.steps.push_back(valueFor(pins[pin], random));
        }
        plan.steps.push_back(stepOf(PlanStep::Kind::Process, size));
    }
    return plan;
}

bool hasOutputs(const PinTable& pins) {
    return std::any_of(pins.begin(), pins.end(), [](const PinInfo& pin) { return pin.isOutput(); });
}

// The size of every Process step is summed and the largest one kept. The output store is sized for
// a whole Outputs run, and the mismatch store for one block of a Hashes run.
PlanRun::PlanRun(const ModuleLibrary& library, const RunPlan& runPlan, Keep kept) : plan(runPlan), keep(kept) {
    ProbeOptions options;
    options.blockSize = plan.firstBlockSize;
    options.sampleRate = plan.sampleRate;
    probe = std::make_unique<AudioProbe>(library, options);
    for (const PinInfo& pin : probe->pins()) {
        if (pin.isOutput()) outputPins.push_back(pin.index);
    }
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
    mismatch.reserve(keep == Keep::Hashes ? largest : 0);
    hashes.reserve(blocks);
}

// Applies every step up to the next Process step, processes that block and records it. It returns
// false once the steps run out. callsBegun is shared between runs: each run adds 1 before its
// call, and a different value afterwards means another run began a call in between. For example,
// mine is 5, another run raises the counter to 6, the load reads 6, and overlapping is increased.
bool PlanRun::nextBlock() {
    while (next < plan.steps.size()) {
        const PlanStep& step = plan.steps[next++];
        if (step.kind != PlanStep::Kind::Process) {
            apply(step);
            continue;
        }
        if (callsBegun == nullptr) {
            probe->process(0, step.samples);
        } else {
            const unsigned mine = callsBegun->fetch_add(1, std::memory_order_relaxed) + 1;
            const bool called = probe->process(0, step.samples);
            if (called && callsBegun->load(std::memory_order_relaxed) != mine) ++overlapping;
            if (called) ++moduleCalls;
        }
        record(step.samples);
        return true;
    }
    return false;
}

void PlanRun::runToEnd() {
    while (nextBlock()) {
    }
}

// Audio pins are filled only up to the current block size. Input noise is regenerated from the
// step's seed with a level of 1 or 100, so the same plan always yields the same samples. Pins with
// a plug are then delivered: audio inputs as streaming, all others as changed once.
void PlanRun::apply(const PlanStep& step) {
    if (step.kind == PlanStep::Kind::BlockSize) {
        probe->setBlockSize(step.samples);
        return;
    }
    const PinInfo& pin = probe->pins()[step.pin];
    if (pin.dataType == PinDataType::Audio) {
        // The samples of one block: the rest of the buffer is never read.
        const std::span<float> samples =
            probe->block(pin.index).first(static_cast<std::size_t>(probe->blockSize()));
        if (isInput(pin)) {
            SeededRandom random(step.noise);
            const float level = random.pick(kNoiseLevels);
            for (float& sample : samples) sample = random.uniform(-level, level);
        } else {
            std::fill(samples.begin(), samples.end(), step.value.real);
        }
    } else {
        probe->writeValue(pin.index, step.value);
    }
    if (pin.hasPlug())
        probe->deliver(pin.plug,
                       isInput(pin) && pin.dataType == PinDataType::Audio ? kPlugStreaming : kPlugChangedOnce);
}

namespace {
// Position-dependent and cheap (two additions a word), so that hashing takes little of a
// block's time next to the module's own.
struct BlockHash {
    std::uint64_t sum = 0;
    std::uint64_t sumOfSums = 0;
    // sumOfSums weights earlier words more, so the order of words matters. Words 1, 2 give sum 3
    // and sumOfSums 4, while 2, 1 give sum 3 and sumOfSums 5.
    void add(std::uint32_t word) {
        sum += word;
        sumOfSums += sum;
    }
    std::uint64_t value() const { return sum ^ (sumOfSums * 0x9E3779B97F4A7C15ull); }
};
} // namespace

// Words go in outputPins order, matching wordsPerBlock. A hash is appended for every block. The
// comparison is skipped when there are no expected hashes, once a mismatch has been kept, or when
// the expected list is shorter than this run.
void PlanRun::record(int blockSize) {
    const std::size_t samples = static_cast<std::size_t>(blockSize);
    const bool keepAll = keep == Keep::Outputs;
    BlockHash hash;
    for (int pin : outputPins) {
        if (probe->pins()[pin].dataType == PinDataType::Audio) {
            for (float sample : probe->block(pin).first(samples)) {
                const auto word = std::bit_cast<std::uint32_t>(sample);
                hash.add(word);
                if (keepAll) words.push_back(word);
            }
        } else {
            const PinValue held = probe->readValue(pin);
            for (const std::uint32_t word :
                 {static_cast<std::uint32_t>(held.integer), std::bit_cast<std::uint32_t>(held.real)}) {
                hash.add(word);
                if (keepAll) words.push_back(word);
            }
        }
    }
    const std::size_t block = hashes.size();
    hashes.push_back(hash.value());
    if (expected == nullptr || mismatchBlock || block >= expected->size() || (*expected)[block] == hash.value())
        return;
    // The first block that differs: its outputs, read again from where they are.
    mismatchBlock = static_cast<int>(block);
    for (int pin : outputPins) {
        if (probe->pins()[pin].dataType == PinDataType::Audio) {
            for (float sample : probe->block(pin).first(samples))
                mismatch.push_back(std::bit_cast<std::uint32_t>(sample));
        } else {
            const PinValue held = probe->readValue(pin);
            mismatch.push_back(static_cast<std::uint32_t>(held.integer));
            mismatch.push_back(std::bit_cast<std::uint32_t>(held.real));
        }
    }
}

// Keeps the steps through the blocks-th Process step. If the plan has fewer Process steps, or
// blocks is zero or negative, the plan is returned whole.
RunPlan firstBlocks(const RunPlan& plan, int blocks) {
    RunPlan cut = plan;
    int seen = 0;
    for (std::size_t i = 0; i < cut.steps.size(); ++i) {
        if (cut.steps[i].kind == PlanStep::Kind::Process && ++seen == blocks) {
            cut.steps.resize(i + 1);
            break;
        }
    }
    return cut;
}

// Counts the recorded words that come before the given zero-based block, which is that block's
// offset in the kept outputs. Block 0 gives 0.
std::size_t outputsBefore(const PinTable& pins, const RunPlan& plan, int block) {
    std::size_t words = 0;
    int seen = 0;
    for (const PlanStep& step : plan.steps) {
        if (step.kind != PlanStep::Kind::Process) continue;
        if (seen++ == block) break;
        words += static_cast<std::size_t>(wordsPerBlock(pins, step.samples));
    }
    return words;
}

// Runs the whole plan on a fresh PlanRun with its default Keep and returns what outputs() holds.
std::vector<std::uint32_t> runAlone(const ModuleLibrary& library, const RunPlan& plan) {
    PlanRun run(library, plan);
    run.runToEnd();
    return run.outputs();
}

// Walks both recordings in the layout record writes, numbering blocks from 1. For a value pin both
// words are compared, but the message shows the word its type holds. If a pin's words start at 130
// and word 131 differs, word resolves to 131 for a real type and 130 otherwise.
std::optional<std::string> firstDifference(const PinTable& pins, const RunPlan& plan,
                                           const std::vector<std::uint32_t>& got,
                                           const std::vector<std::uint32_t>& expected) {
    std::size_t at = 0;
    int block = 0;
    for (const PlanStep& step : plan.steps) {
        if (step.kind != PlanStep::Kind::Process) continue;
        ++block;
        const std::string ofBlock =
            " of block " + std::to_string(block) + " (" + std::to_string(step.samples) + " samples)";
        for (const PinInfo& pin : pins) {
            if (!pin.isOutput()) continue;
            const bool audio = pin.dataType == PinDataType::Audio;
            const std::size_t count = audio ? static_cast<std::size_t>(step.samples) : 2;
            for (std::size_t i = 0; i < count; ++i, ++at) {
                if (at >= got.size() || at >= expected.size()) return "the runs have different lengths";
                if (got[at] == expected[at]) continue;
                if (audio) {
                    return pinLabel(pin) + " sample " + std::to_string(i) + ofBlock + " is " +
                           sampleText(got[at]) + " instead of " + sampleText(expected[at]);
                }
                // Value words: the integer, then the float's bits.
                const std::size_t word = at - i + (holdsReal(pin.dataType) ? 1 : 0);
                const auto valueText = [&](std::uint32_t held) {
                    return holdsReal(pin.dataType) ? sampleText(held)
                                                   : std::to_string(static_cast<std::int32_t>(held));
                };
                return pinLabel(pin) + " holds " + valueText(got[word]) + " after block " +
                       std::to_string(block) + " instead of " + valueText(expected[word]);
            }
        }
    }
    // Catches recordings longer than the plan, which the loop above never reaches.
    if (got.size() != expected.size()) return "the runs have different lengths";
    return std::nullopt;
}

} // namespace host
