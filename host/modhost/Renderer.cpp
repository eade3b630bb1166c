/*
 * Drives a ModuleInstance block by block, either over its audio pins or, lacking those, through a
 * float input read once per block. The constructor picks the mode and the two pins and sorts timed
 * pin changes by sample. It also splits them into audio changes, which land on an exact sample
 * inside a block, and control changes, which apply at block starts. Each block of run settles the
 * block size, fills the input, applies due changes, feeds the driven pin, processes, and passes
 * both input and output to the sink. The instance's buffers must hold the largest planned block,
 * which run checks first.
 */
#include "Renderer.h"

#include <algorithm>
#include <bit>

#include "host/loader/HostError.h"
#include "UsageError.h"

namespace host {
// Includes changes planned after the render's end, so the instance is sized for every size the
// plan names.
int RenderPlan::largestBlock() const {
    int largest = blockSize;
    for (const BlockSizeChange& change : blockChanges) largest = std::max(largest, change.size);
    return largest;
}

Renderer::Renderer(ModuleInstance& module, const std::string& moduleName, const PinRoles& roles,
                   RenderPlan renderPlan)
    : instance(module), plan(std::move(renderPlan)) {
    // Audio pins win when a module has both kinds.
    if (roles.isAudioModule()) {
        renderMode = RenderMode::Audio;
        driven = roles.audioInput;
        recorded = roles.audioOutput;
    } else if (roles.isControlModule()) {
        renderMode = RenderMode::Control;
        driven = roles.floatInput;
        recorded = roles.controlOutput;
    } else {
        throw HostError("\"" + moduleName +
                        "\" has neither an audio input and output nor a float input and an output, so render has "
                        "nothing to drive; see its pins with 'modhost info'");
    }
    // Stable, so changes at the same sample keep their command-line order; the loop in run applies
    // them all, and the last one sets the size.
    std::stable_sort(plan.blockChanges.begin(), plan.blockChanges.end(),
                     [](const BlockSizeChange& a, const BlockSizeChange& b) { return a.atSample < b.atSample; });
    for (const PinAssignment& setting : plan.settings) {
        // The driven pin is refused even for an untimed --set, since run overwrites it every
        // block.
        if (setting.pin == driven) {
            throw UsageError(pinLabel(instance.pins()[driven]) +
                             " takes the signal, so --set cannot hold it; choose the signal with --in or --signal");
        }
        // Untimed settings stay in plan.settings and are applied once at the start of run.
        if (!setting.timed) continue;
        TimedChange change{setting.at.sampleAt(plan.sampleRate), setting};
        if (instance.pins()[setting.pin].dataType == PinDataType::Audio) {
            audioChanges.push_back(change);
        } else {
            controlChanges.push_back(change);
        }
    }
    const auto bySample = [](const TimedChange& a, const TimedChange& b) { return a.sample < b.sample; };
    // Stable sorting keeps equal-time changes in given order, so at a tie the later --set is
    // applied last and wins.
    std::stable_sort(audioChanges.begin(), audioChanges.end(), bySample);
    std::stable_sort(controlChanges.begin(), controlChanges.end(), bySample);
}

float Renderer::recordedValue() const {
    const PinValue value = instance.pinValue(recorded);
    // Float pins are read from real; every other type is read from integer and converted to float.
    if (instance.pins()[recorded].dataType == PinDataType::Float) return value.real;
    return static_cast<float>(value.integer);
}

RenderSummary Renderer::run(const SampleSource& input, SampleSink& sink, ProgressBar* progress) {
    const int capacity = instance.audio().capacity();
    if (plan.largestBlock() > capacity) {
        throw HostError("blocks of " + std::to_string(plan.largestBlock()) + " samples do not fit the host's buffers of " +
                        std::to_string(capacity) + "; make the instance with the largest block size");
    }
    for (const PinAssignment& setting : plan.settings) {
        // Untimed settings are applied before the first block.
        if (!setting.timed) applyPinAssignment(instance, setting);
    }
    int block = plan.blockSize;
    // The instance starts at its capacity, so it is told only a smaller starting size.
    if (block != capacity) instance.setBlockSize(block);

    const bool audio = renderMode == RenderMode::Audio;
    // Only audio mode announces streaming: while the input has samples, or while its length is
    // unknown, as from a pipe.
    bool inputStreaming = audio && (input.length() > 0 || !input.lengthKnown());
    if (inputStreaming) instance.announce(driven, kPlugStreaming);

    // In audio mode the driven buffer is copied here after the changes. In control mode the input
    // is read into this buffer instead.
    std::vector<float> heard(static_cast<std::size_t>(capacity));  // the input before the module saw it
    std::vector<float> control(static_cast<std::size_t>(capacity)); // control mode: the held output
    std::vector<std::pair<int, float>> refills; // audio pins changed inside the last block
    refills.reserve(audioChanges.size());       // so that the block loop never allocates
    std::size_t nextBlockChange = 0;
    std::size_t nextAudio = 0;
    std::size_t nextControl = 0;
    bool firstControlValue = true;
    float lastControlInput = 0.0f;

    RenderSummary summary;
    summary.blockSizes.reserve(plan.blockChanges.size() + 1);
    const std::int64_t callsBefore = instance.audio().processCalls();
    std::int64_t position = 0;
    while (position < plan.totalSamples) {
        int size = block;
        // Every change due at or before this block start is taken, and the last one sets the size.
        // For example, 64@2s at 44100 Hz is sample 88200; with 1024-sample blocks the first start
        // at or after it is 87 × 1024 = 89088.
        while (nextBlockChange < plan.blockChanges.size() && plan.blockChanges[nextBlockChange].atSample <= position) {
            size = plan.blockChanges[nextBlockChange++].size;
        }
        if (size != block) {
            block = size;
            instance.setBlockSize(block);
        }
        if (std::find(summary.blockSizes.begin(), summary.blockSizes.end(), block) == summary.blockSizes.end()) {
            summary.blockSizes.push_back(block); // a handful at most: reserved before the loop
        }
        // The last block is cut to what remains of totalSamples.
        int n = static_cast<int>(std::min<std::int64_t>(block, plan.totalSamples - position));
        // The input first: an input that ends here shortens the block (or ends the render).
        const std::span<float> driving = audio ? instance.audioBuffer(driven) : std::span<float>(heard);
        // The input fills all n samples before a pipe's end shortens the block. A block starting
        // at or past the end breaks off without processing.
        input.fill(position, driving.first(static_cast<std::size_t>(n)));
        if (plan.untilInputEnds) {
            const std::int64_t left = input.length() - position;
            if (left <= 0) break;
            n = static_cast<int>(std::min<std::int64_t>(n, left));
        }
        const std::span<float> heardBlock(heard.data(), static_cast<std::size_t>(n));

        // A pin changed mid-block last time got the value only from its change offset on; here its
        // whole block is set to the value.
        for (const auto& [pin, value] : refills) {
            std::span<float> samples = instance.audioBuffer(pin).first(static_cast<std::size_t>(n));
            std::fill(samples.begin(), samples.end(), value);
        }
        refills.clear();
        while (nextAudio < audioChanges.size() && audioChanges[nextAudio].sample < position + n) {
            const TimedChange& change = audioChanges[nextAudio++];
            // An offset of 0 means the change falls on this block start, so the pin is set
            // normally. For example, a change at 66150 with 1024-sample blocks falls in the block
            // starting at 65536 at offset 614. Samples 614 up to n get the value, and the next
            // block is refilled.
            const std::int64_t offset = std::max<std::int64_t>(0, change.sample - position);
            if (offset == 0) {
                applyPinAssignment(instance, change.assignment);
                continue;
            }
            const float value = change.assignment.value.real;
            std::span<float> samples = instance.audioBuffer(change.assignment.pin);
            std::fill(samples.begin() + offset, samples.begin() + n, value);
            instance.announce(change.assignment.pin, kPlugChangedOnce);
            refills.emplace_back(change.assignment.pin, value);
        }
        // Control changes wait for the first block that starts at or after their sample.
        while (nextControl < controlChanges.size() && controlChanges[nextControl].sample <= position) {
            applyPinAssignment(instance, controlChanges[nextControl++].assignment);
        }

        if (audio) {
            std::span<float> samples = instance.audioBuffer(driven).first(static_cast<std::size_t>(n));
            // Once the block starts at or past the input's length the driven pin is announced
            // static, and only once.
            if (inputStreaming && position >= input.length()) {
                instance.announce(driven, kPlugStatic);
                inputStreaming = false;
            }
            std::copy(samples.begin(), samples.end(), heardBlock.begin());
        } else {
            // In control mode the module sees only each block's first input sample. Bits are
            // compared rather than values, so a change between 0 and -0 still counts; setFloat is
            // called on the first block and on every change.
            const float value = heardBlock.front();
            if (firstControlValue || std::bit_cast<std::uint32_t>(value) != std::bit_cast<std::uint32_t>(lastControlInput)) {
                instance.setFloat(driven, value);
                lastControlInput = value;
                firstControlValue = false;
            }
            // The heard signal is made the held value, so the sink records what the module was
            // actually given.
            std::fill(heardBlock.begin(), heardBlock.end(), value);
        }

        instance.process(0, n);

        if (audio) {
            sink.write(position, heardBlock, instance.audioBuffer(recorded).first(static_cast<std::size_t>(n)));
        } else {
            const std::span<float> held(control.data(), static_cast<std::size_t>(n));
            // The output pin's value is repeated over the block.
            std::fill(held.begin(), held.end(), recordedValue());
            sink.write(position, heardBlock, held);
        }
        position += n;
        ++summary.blocks;
        if (progress != nullptr) progress->update(position);
    }
    // samples is where the loop stopped, which is less than totalSamples when a pipe ended early.
    sink.finish();
    summary.samples = position;
    summary.processCalls = instance.audio().processCalls() - callsBefore;
    return summary;
}

} // namespace host
