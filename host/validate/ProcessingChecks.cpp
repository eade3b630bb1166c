// Process calls: of every size, across block-size and sample-rate changes, writing all of
// their output samples and nothing else, leaving the inputs alone, giving the same samples in
// place, and staying finite.
#include <bit>
#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "AudioProbe.h"
#include "Checks.h"
#include "PlanRunner.h"
#include "SettingsInForce.h"
#include "framework/Plug.h"

namespace host::checks {
namespace {
// Written into output samples before each call; no computation gives this NaN.
constexpr std::uint32_t kCanary = 0x7FBADBADu;
// Caps the output and input pairs tried by inPlace. Pairs are taken output by output, so with 3
// outputs and 3 inputs the first 6 of the 9 are kept.
constexpr std::size_t kMaxInPlacePairs = 6;

// Samples are compared by bit pattern, so a NaN equals an identical NaN, and 0 differs from -0.
std::uint32_t bits(float sample) { return std::bit_cast<std::uint32_t>(sample); }

// For offset 5, 8 samples and a 13-sample block, this gives "the call for samples 5 to 13 of a
// 13-sample block".
std::string callLabel(const PlanStep& call, int blockSize) {
    return "the call for samples " + std::to_string(call.offset) + " to " +
           std::to_string(call.offset + call.samples) + " of a " + std::to_string(blockSize) +
           "-sample block";
}

// Returns pin indexes in table order.
std::vector<int> pinsWhere(const PinTable& pins, bool (*test)(const PinInfo&)) {
    std::vector<int> found;
    for (const PinInfo& pin : pins) {
        if (test(pin)) found.push_back(pin.index);
    }
    return found;
}

ProbeOptions optionsFor(const BlockPlan& plan) {
    ProbeOptions options;
    options.blockSize = plan.firstBlockSize;
    options.sampleRate = plan.sampleRate;
    options.honourSleep = false; // a host may keep calling; every call then has to be right
    return options;
}

// A processing plan and a fresh object that runs it.
struct PlannedRun {
    // Members are initialised in declaration order. The plan must exist before optionsFor(plan)
    // builds the probe, and the probe must exist before the runner takes probe.audio(), so the
    // three fields must keep this order.
    explicit PlannedRun(CheckContext& context, const ProcessingShape& shape = {})
        : plan(processingPlan(context.pins(), shape, context.random())), probe(context.library(), optionsFor(plan)),
          runner(probe.audio(), plan) {}
    const BlockPlan plan;
    AudioProbe probe;
    PlanRunner runner;
};

// Runs a fresh plan with no per-call checks and returns the number of calls made.
int runPlain(CheckContext& context, const ProcessingShape& shape) { return PlannedRun(context, shape).runner.run(); }

// The plan of every kind of call on a fresh object; `check(probe, runner, call)` makes each
// call with what it checks around it.
template <class Check>
void checkEveryCall(CheckContext& context, Check&& check) {
    PlannedRun planned(context);
    // The callback has to make each call itself through runner.make, so that its checks can
    // surround the call.
    const int calls = planned.runner.run([&](const PlanStep& call) { check(planned.probe, planned.runner, call); });
    context.note(std::to_string(calls) + " calls");
}

// The caller's vector holds the result, so the returned reference outlives this function. When no
// pin matches, skip is called with the reason.
const std::vector<int>& requireOutputs(CheckContext& context, std::vector<int>& outputs) {
    context.requireAudioPins();
    outputs = pinsWhere(context.pins(), &isAudioOutput);
    if (outputs.empty()) skip("the module has no audio outputs");
    return outputs;
}

const std::vector<int>& requireInputs(CheckContext& context, std::vector<int>& inputs) {
    context.requireAudioPins();
    inputs = pinsWhere(context.pins(), &isAudioInput);
    if (inputs.empty()) skip("the module has no audio inputs");
    return inputs;
}

// Copies of every buffer's whole storage, guards included.
std::vector<std::vector<float>> snapshot(AudioProbe& probe) {
    std::vector<std::vector<float>> copies;
    for (const PinInfo& pin : probe.pins()) {
        const std::span<float> all = probe.storage(pin.index);
        copies.emplace_back(all.begin(), all.end());
    }
    return copies;
}
} // namespace

// Uses a fixed block size and 4 blocks. The pointer is checked before the first call and after
// every call, so a module that installs its process function late still passes.
void blockSizes(CheckContext& context) {
    ProcessingShape shape;
    shape.changeSizes = false;
    shape.blocks = 4;
    PlannedRun planned(context, shape);
    // Without a process function the host has nothing to call, so every other processing check
    // would pass on silence: say so here, where processing starts.
    bool installed = planned.probe.processFunction() != nullptr;
    const int calls = planned.runner.run([&](const PlanStep& call) {
        planned.runner.make(call);
        installed = installed || planned.probe.processFunction() != nullptr;
    });
    // Only modules with audio outputs fail here, since a module without outputs has nothing to
    // write.
    if (!installed && !pinsWhere(context.pins(), &isAudioOutput).empty()) {
        fail("the process function was never installed: handle word 6 stayed null from open through " +
             std::to_string(calls) + " calls, so no block was processed and no output written; a module with audio "
             "outputs sets it when it opens (AudioModuleBase::open and setProcessFunction do)");
    }
    context.note(std::to_string(calls) + " calls");
}

// Uses 96 blocks with changing sizes and sample rates, and checks only that every call completes.
void sizeAndRateChanges(CheckContext& context) {
    ProcessingShape shape;
    shape.blocks = 96;
    context.note(std::to_string(runPlain(context, shape)) + " calls");
}

void outputsWritten(CheckContext& context) {
    std::vector<int> outputs;
    requireOutputs(context, outputs);
    checkEveryCall(context, [&](AudioProbe& probe, PlanRunner& runner, const PlanStep& call) {
        for (int pin : outputs) {
            // The canary is written over exactly the call's range. Any sample that still holds its
            // bits afterwards was not written by the call.
            for (int i = call.offset; i < call.offset + call.samples; ++i) {
                probe.block(pin)[static_cast<std::size_t>(i)] = std::bit_cast<float>(kCanary);
            }
        }
        // The size is read before the call, so the message names the size in force when the call
        // was made.
        const int blockSize = probe.blockSize();
        runner.make(call);
        for (int pin : outputs) {
            for (int i = call.offset; i < call.offset + call.samples; ++i) {
                if (bits(probe.block(pin)[static_cast<std::size_t>(i)]) == kCanary) {
                    fail(pinLabel(probe.pins()[pin]) + ": sample " + std::to_string(i) +
                         " was not written by " + callLabel(call, blockSize) + settingsInForce(probe.audio()));
                }
            }
        }
    });
}

void guardSamples(CheckContext& context) {
    context.requireAudioPins();
    checkEveryCall(context, [&](AudioProbe& probe, PlanRunner& runner, const PlanStep& call) {
        // Every storage index outside the call's range must keep its bits, on every pin, inputs
        // included.
        const std::vector<std::vector<float>> before = snapshot(probe);
        const int blockSize = probe.blockSize();
        runner.make(call);
        for (const PinInfo& pin : probe.pins()) {
            const std::span<float> after = probe.storage(pin.index);
            const std::vector<float>& was = before[static_cast<std::size_t>(pin.index)];
            for (std::size_t i = 0; i < after.size(); ++i) {
                // Storage index i is block sample i - kGuard, so index 0 lies kGuard samples
                // before the buffer and negative samples are in the leading guard.
                const int sample = static_cast<int>(i) - AudioProbe::kGuard;
                const bool inCall = sample >= call.offset && sample < call.offset + call.samples;
                if (inCall || bits(after[i]) == bits(was[i])) continue;
                // For example, sample -3 reads "3 before the buffer". A sample at or past
                // blockSize is reported as past the block, and anything else inside the block but
                // outside the call is reported by its index.
                const std::string where = sample < 0 ? std::to_string(-sample) + " before the buffer"
                                          : sample >= blockSize
                                              ? "past the block, at sample " + std::to_string(sample)
                                              : "at sample " + std::to_string(sample);
                fail(pinLabel(pin) + ": " + callLabel(call, blockSize) + " wrote " + where + " (" +
                     sampleText(was[i]) + " became " + sampleText(after[i]) + ")" + settingsInForce(probe.audio()));
            }
        }
    });
}

// Input buffers belong to the host and are usually another module's output, read by
// everything wired to it: a module must not write into them at all.
void inputUntouched(CheckContext& context) {
    std::vector<int> inputs;
    requireInputs(context, inputs);
    checkEveryCall(context, [&](AudioProbe& probe, PlanRunner& runner, const PlanStep& call) {
        // Only the call's own range is compared here, since writes outside it are caught by
        // guardSamples.
        const std::size_t first = static_cast<std::size_t>(call.offset);
        const std::size_t last = first + static_cast<std::size_t>(call.samples);
        std::vector<std::vector<float>> given;
        // Copies each input's whole block before the call, in the same order as inputs, so
        // given[k] matches inputs[k].
        for (int pin : inputs) given.emplace_back(probe.block(pin).begin(), probe.block(pin).end());
        runner.make(call);
        for (std::size_t k = 0; k < inputs.size(); ++k) {
            const std::span<float> now = probe.block(inputs[k]);
            for (std::size_t i = first; i < last; ++i) {
                if (bits(now[i]) == bits(given[k][i])) continue;
                fail(callLabel(call, probe.blockSize()) + " wrote into input " +
                     pinLabel(probe.pins()[inputs[k]]) + " sample " + std::to_string(i) + " (" +
                     sampleText(given[k][i]) + " became " + sampleText(now[i]) + ")" +
                     settingsInForce(probe.audio()));
            }
        }
    });
}

void inPlace(CheckContext& context) {
    std::vector<int> outputs;
    std::vector<int> inputs;
    requireOutputs(context, outputs);
    requireInputs(context, inputs);
    ProcessingShape shape;
    shape.splitCalls = false; // whole blocks: only the sharing differs between the two objects
    shape.blocks = 16;
    // Pairs are formed output-major, and generation stops at kMaxInPlacePairs.
    std::vector<std::pair<int, int>> pairs;
    for (int output : outputs) {
        for (int input : inputs) {
            if (pairs.size() < kMaxInPlacePairs) pairs.emplace_back(output, input);
        }
    }
    for (const auto& [output, input] : pairs) {
        // Each pair gets a fresh plan and two fresh objects that both follow it. Given the same
        // inputs, both must produce bit-identical outputs.
        const BlockPlan plan = processingPlan(context.pins(), shape, context.random());
        ProbeOptions sharing = optionsFor(plan);
        sharing.sharedOutput = output;
        sharing.sharedInput = input;
        AudioProbe apart(context.library(), optionsFor(plan));
        AudioProbe shared(context.library(), sharing);
        PlanRunner apartRunner(apart.audio(), plan);
        PlanRunner sharedRunner(shared.audio(), plan);
        // Both runners advance in lockstep, and the loop ends as soon as either one runs out of
        // calls.
        for (const PlanStep* call = apartRunner.next(); call != nullptr && sharedRunner.next() != nullptr;
             call = apartRunner.next()) {
            const PlanStep& step = *call;
            const std::span<float> source = apart.block(input);
            // Before each call, the separate object's input block is copied into the sharing
            // object's block, so both read the same input even though the sharing object's
            // previous call may have written over that buffer.
            std::copy(source.begin(), source.end(), shared.block(input).begin());
            apartRunner.make(step);
            sharedRunner.make(step);
            // Every output is compared, not only the shared one, because writing through a shared
            // buffer can also disturb results on other pins.
            for (int pin : outputs) {
                for (int i = step.offset; i < step.offset + step.samples; ++i) {
                    const float expected = apart.block(pin)[static_cast<std::size_t>(i)];
                    const float got = shared.block(pin)[static_cast<std::size_t>(i)];
                    if (bits(expected) == bits(got)) continue;
                    fail("with " + pinLabel(apart.pins()[output]) + " sharing the buffer of " +
                         pinLabel(apart.pins()[input]) + ", " + pinLabel(apart.pins()[pin]) + " sample " +
                         std::to_string(i) + " of a " + std::to_string(apart.blockSize()) +
                         "-sample block is " + sampleText(got) + " instead of " + sampleText(expected) +
                         settingsInForce(apart.audio()));
                }
            }
        }
    }
    context.note(std::to_string(pairs.size()) + " output and input pairs");
}

void finiteOutput(CheckContext& context) {
    std::vector<int> outputs;
    requireOutputs(context, outputs);
    PlannedRun planned(context);
    AudioProbe& probe = planned.probe;
    PlanRunner& runner = planned.runner;
    // The first pass follows a random plan, with inputs bounded by 1000 in size.
    const int calls = runner.run([&](const PlanStep& call) {
        const int blockSize = probe.blockSize();
        runner.make(call);
        for (int pin : outputs) {
            for (int i = call.offset; i < call.offset + call.samples; ++i) {
                const float sample = probe.block(pin)[static_cast<std::size_t>(i)];
                if (std::isfinite(sample)) continue;
                fail(pinLabel(probe.pins()[pin]) + ": sample " + std::to_string(i) + " of " +
                     callLabel(call, blockSize) + " is " + sampleText(sample) +
                     " although every input was finite and at most 1000 in size" + settingsInForce(probe.audio()));
            }
        }
    });
    // The plan gives a float pin its largest values only now and then: each one is also taken
    // to both ends, alone, with the audio inputs at their largest too.
    BlockPlan extremes;
    std::vector<std::pair<int, float>> extremeOf; // per block: the pin and its value
    for (const PinInfo& pin : probe.pins()) {
        // Only float pins that are not outputs are driven to the extremes.
        if (pin.dataType != PinDataType::Float || pin.isOutput()) continue;
        // Each such pin adds two blocks to the plan, one at 1000 and one at -1000.
        for (const float extreme : {1000.0f, -1000.0f}) {
            for (const PinInfo& input : probe.pins()) {
                if (input.dataType == PinDataType::Audio && input.direction == PinDirection::Input)
                    extremes.change(input, PinSignal::alternating(extreme));
            }
            extremes.change(pin, PinSignal::of(PinValue::ofFloat(extreme)));
            // Each block is one whole-block call at offset 0, so the check below reads from sample
            // 0 up to call.samples.
            extremes.process(0, probe.blockSize());
            // extremeOf gets one entry per process step, in the plan's order. For example, with
            // two float pins, extremeOf[2] is the second pin at 1000, and the block counter in the
            // callback reads the entries in step.
            extremeOf.emplace_back(pin.index, extreme);
        }
    }
    PlanRunner extremeRunner(probe.audio(), extremes);
    std::size_t block = 0;
    const int extremeCalls = extremeRunner.run([&](const PlanStep& call) {
        const auto [pin, extreme] = extremeOf[block++];
        extremeRunner.make(call);
        for (int output : outputs) {
            for (int i = 0; i < call.samples; ++i) {
                const float sample = probe.block(output)[static_cast<std::size_t>(i)];
                if (std::isfinite(sample)) continue;
                fail(pinLabel(probe.pins()[output]) + ": sample " + std::to_string(i) + " is " + sampleText(sample) +
                     " with " + pinLabel(probe.pins()[pin]) + " at " + std::to_string(static_cast<int>(extreme)) +
                     " and the audio inputs at -1000 and 1000" + settingsInForce(probe.audio()) +
                     "; a range on the pin keeps what the module reads finite");
            }
        }
    });
    // extremeCalls is 0 when the module has no float input pins, and then the note leaves out the
    // second part.
    context.note(std::to_string(calls) + " calls" +
                 (extremeCalls > 0 ? ", " + std::to_string(extremeCalls) + " blocks with a float pin at -1000 or 1000"
                                   : ""));
}

} // namespace host::checks
