// Input samples outside the block are not the module's to read: the host may keep anything
// there, or nothing. Each call is made on two objects in step, whose inputs differ only before
// sample 0 and past the block's end, and their outputs compared; then the inputs end (and
// begin) at pages that cannot be read, which catches a read that changes no output.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "AudioProbe.h"
#include "Checks.h"
#include "GuardedPages.h"
#include "PlanRunner.h"

namespace host::checks {
namespace {
constexpr const char* kCheckName = "processing.reads-past-block";
// The second object's samples outside the block are the first's plus this: with the first's in
// [-1, 1), no sample is the same on both.
constexpr float kApart = 2.0f;

std::uint32_t bits(float sample) { return std::bit_cast<std::uint32_t>(sample); }

ProbeOptions optionsFor(const BlockPlan& plan) {
    ProbeOptions options;
    options.blockSize = plan.firstBlockSize;
    options.sampleRate = plan.sampleRate;
    options.honourSleep = false;
    return options;
}

std::vector<int> audioInputs(const PinTable& pins) {
    std::vector<int> found;
    for (const PinInfo& pin : pins) {
        if (isAudioInput(pin)) found.push_back(pin.index);
    }
    return found;
}

// Every sample of a pin's storage outside [0, blockSize), from `random`, plus `shift`.
void fillOutsideBlock(std::span<float> storage, int blockSize, SeededRandom random, float shift) {
    const std::size_t blockStart = AudioProbe::kGuard;
    const std::size_t blockEnd = blockStart + static_cast<std::size_t>(blockSize);
    for (std::size_t i = 0; i < storage.size(); ++i) {
        if (i >= blockStart && i < blockEnd) continue;
        storage[i] = random.uniform(-1.0f, 1.0f) + shift;
    }
}

// Two objects in step; before each call one input pin, in turn, gets other samples outside the
// block on the second object.
void compareOutsideSamples(CheckContext& context, const std::vector<int>& inputs) {
    ProcessingShape shape;
    shape.blocks = 24;
    const BlockPlan plan = processingPlan(context.pins(), shape, context.random());
    AudioProbe first(context.library(), optionsFor(plan));
    AudioProbe second(context.library(), optionsFor(plan));
    PlanRunner firstRunner(first.audio(), plan);
    PlanRunner secondRunner(second.audio(), plan);
    std::size_t turn = 0;
    for (const PlanStep* call = firstRunner.next(); call != nullptr && secondRunner.next() != nullptr;
         call = firstRunner.next(), ++turn) {
        const int blockSize = first.blockSize();
        const int varied = inputs[turn % inputs.size()];
        const SeededRandom outside(context.random().next());
        // What the plan put there comes back after the call: a later, larger block reads it.
        std::vector<std::vector<float>> planned;
        for (int pin : inputs) {
            planned.emplace_back(first.storage(pin).begin(), first.storage(pin).end());
            fillOutsideBlock(first.storage(pin), blockSize, outside, 0.0f);
            fillOutsideBlock(second.storage(pin), blockSize, outside, pin == varied ? kApart : 0.0f);
        }
        firstRunner.make(*call);
        secondRunner.make(*call);
        for (std::size_t k = 0; k < inputs.size(); ++k) {
            std::copy(planned[k].begin(), planned[k].end(), first.storage(inputs[k]).begin());
            std::copy(planned[k].begin(), planned[k].end(), second.storage(inputs[k]).begin());
        }
        const auto cause = [&] {
            return " as the samples of input " + pinLabel(first.pins()[varied]) + " before sample 0 and past sample " +
                   std::to_string(blockSize - 1) + " differ: the module reads outside its block";
        };
        for (const PinInfo& pin : first.pins()) {
            if (!pin.isOutput()) continue;
            if (pin.dataType != PinDataType::Audio) {
                const PinValue a = first.audio().readMember(pin.index);
                const PinValue b = second.audio().readMember(pin.index);
                if (a.integer != b.integer || bits(a.real) != bits(b.real)) {
                    fail(pinLabel(pin) + " differs after the call for samples " + std::to_string(call->offset) +
                         " to " + std::to_string(call->offset + call->samples) + " of a " +
                         std::to_string(blockSize) + "-sample block" + cause());
                }
                continue;
            }
            for (int i = call->offset; i < call->offset + call->samples; ++i) {
                const float a = first.block(pin.index)[static_cast<std::size_t>(i)];
                const float b = second.block(pin.index)[static_cast<std::size_t>(i)];
                if (bits(a) == bits(b)) continue;
                fail(pinLabel(pin) + " sample " + std::to_string(i) + " of a " + std::to_string(blockSize) +
                     "-sample block is " + sampleText(a) + " or " + sampleText(b) + cause());
            }
        }
    }
}

// The plan of every call size on 4096-sample blocks, whose inputs fill whole pages between
// pages that cannot be read: a read past either end crashes, and the line before the crash
// says where.
int runBetweenGuardPages(CheckContext& context, const std::vector<int>& inputs) {
    const std::size_t page = pageBytes();
    if (page == 0 || (AudioProbe::kMaxBlock * sizeof(float)) % page != 0) return 0;
    ProcessingShape shape;
    shape.changeSizes = false;
    shape.blocks = 2;
    const BlockPlan plan = processingPlan(context.pins(), shape, context.random());
    ProbeOptions options = optionsFor(plan);
    options.callerBuffers.assign(static_cast<std::size_t>(context.pins().size()), nullptr);
    std::vector<std::unique_ptr<GuardedSamples>> guarded;
    GuardedFaultNote note(kCheckName);
    for (int pin : inputs) {
        if (guarded.size() == GuardedFaultNote::kMaxWatched) break;
        guarded.push_back(std::make_unique<GuardedSamples>(AudioProbe::kMaxBlock));
        options.callerBuffers[static_cast<std::size_t>(pin)] = guarded.back()->samples().data();
        note.watch(*guarded.back(), "input " + pinLabel(context.pins()[pin]));
    }
    AudioProbe probe(context.library(), options);
    PlanRunner runner(probe.audio(), plan);
    const int calls = runner.run();
    probe.close();
    return calls;
}
} // namespace

void readsPastBlock(CheckContext& context) {
    context.requireAudioPins();
    const std::vector<int> inputs = audioInputs(context.pins());
    if (inputs.empty()) skip("the module has no audio inputs");
    compareOutsideSamples(context, inputs);
    const int guardedCalls = runBetweenGuardPages(context, inputs);
    context.note(guardedCalls > 0 ? std::to_string(guardedCalls) + " calls on inputs between pages that cannot be read"
                                  : "4096 samples do not fill whole pages here: no inputs between unreadable pages");
}

} // namespace host::checks
