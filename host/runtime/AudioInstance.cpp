/*
 * Wraps one audio-side module object: the constructors check the block size against the buffer
 * capacity, read the pin table, give every audio pin a zeroed buffer, and write each buffer's
 * address into its pin member. If any of that fails, the object is closed before the error leaves.
 * open() then tells the object its sample rate and block size. process() calls the cached process
 * function for a sample range and advances the sample clock. answer() serves the object's own
 * requests from that same clock and those buffers.
 */
#include "AudioInstance.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "PinMember.h"
#include "RealtimeSection.h"
#include "host/loader/HostError.h"
#include "framework/Opcodes.h"

namespace host {

AudioInstance::AudioInstance(const ModuleLibrary& library, HostCallback callback, void* hostHandle,
                             const AudioOptions& options)
    : AudioInstance(library.makeChecked(ModuleKind::Audio, callback, hostHandle), library.displayName(), options) {}

// A capacity of 0 means buffers as long as one block (capacity 0, blockSize 512 gives 512-sample
// buffers), and a negative guard count becomes 0.
AudioInstance::AudioInstance(ModuleObject made, const std::string& moduleName, const AudioOptions& options)
    : object(std::move(made)), samplesPerBlock(options.blockSize),
      samplesPerBuffer(options.buffers.capacity > 0 ? options.buffers.capacity : options.blockSize),
      guard(std::max(options.buffers.guardSamples, 0)), rate(options.sampleRate),
      honourSleep(options.honourSleep) {
    // The object already exists here, so every failure below must close it before rethrowing.
    try {
        if (!object.isAudio()) {
            throw HostError("'" + moduleName + "' made no audio-side object; give it a module library that makes one");
        }
        if (samplesPerBlock <= 0) {
            throw HostError("a block size of " + std::to_string(samplesPerBlock) +
                            " samples cannot hold any sample; use a block size of 1 or more");
        }
        if (samplesPerBlock > samplesPerBuffer) {
            throw HostError("a block size of " + std::to_string(samplesPerBlock) + " samples does not fit buffers of " +
                            std::to_string(samplesPerBuffer) + "; use 1 to " + std::to_string(samplesPerBuffer));
        }
        // The pin table comes first because giveBuffers sizes its per-pin vectors from it.
        pinTable = PinTable::read(object, moduleName);
        giveBuffers(options.buffers);
    } catch (...) {
        // Made but not opened: closing opens it first, as the contract orders.
        object.close();
        throw;
    }
    // Read only after construction succeeded; answer() refreshes it when the object reports a new
    // process function.
    processEntry = object.processFunction();
}

void AudioInstance::giveBuffers(const AudioBufferLayout& layout) {
    // Each host buffer has guard samples on both sides, so guard 4 and capacity 512 give 520
    // floats.
    const std::size_t total = static_cast<std::size_t>(guard + samplesPerBuffer + guard);
    storageOfPin.assign(static_cast<std::size_t>(pinTable.size()), -1);
    callerOwned.assign(static_cast<std::size_t>(pinTable.size()), nullptr);
    for (const PinInfo& pin : pinTable) {
        const auto at = static_cast<std::size_t>(pin.index);
        // A caller buffer is taken only for an audio pin whose index lies inside callerBuffers.
        if (pin.dataType == PinDataType::Audio && at < layout.callerBuffers.size()) {
            callerOwned[at] = layout.callerBuffers[at];
        }
        // No storage is made for a pin that is not audio, for the shared output (it borrows the
        // input's storage below), or for a pin that uses the caller's buffer.
        if (pin.dataType != PinDataType::Audio || pin.index == layout.sharedOutput || callerOwned[at] != nullptr) {
            continue;
        }
        std::vector<float> samples(total, 0.0f);
        for (std::size_t i = 0; i < total; ++i) {
            if (i < static_cast<std::size_t>(guard) || i >= total - static_cast<std::size_t>(guard)) {
                // Each guard position gets the pattern plus its own index, so no two guard samples
                // are equal; with total 520, position 519 holds kGuardPattern + 519.
                samples[i] = std::bit_cast<float>(kGuardPattern + static_cast<std::uint32_t>(i));
            }
        }
        // The index is recorded before push_back, so it equals the new storage's position.
        storageOfPin[static_cast<std::size_t>(pin.index)] = static_cast<int>(storages.size());
        storages.push_back(std::move(samples));
    }
    // In-place processing applies only when both named pins exist; the output then reuses the
    // input's storage index.
    if (pinTable.contains(layout.sharedOutput) && pinTable.contains(layout.sharedInput)) {
        storageOfPin[static_cast<std::size_t>(layout.sharedOutput)] =
            storageOfPin[static_cast<std::size_t>(layout.sharedInput)];
    }
    // Writing an empty value to an audio pin goes through writeMember's audio path, which stores
    // that pin's buffer address in its member.
    for (const PinInfo& pin : pinTable) {
        if (pin.dataType == PinDataType::Audio) writeMember(pin.index, PinValue{});
    }
}

void AudioInstance::open() {
    // Open must come before the sample rate and block size reach the object.
    object.dispatch(AudioDispatch::Open);
    setSampleRate(rate);
    object.dispatch(AudioDispatch::SetBlockSize, 0, samplesPerBlock);
}

void AudioInstance::setBlockSize(int samples) {
    // Valid sizes run from 1 to the capacity; anything else throws and nothing is dispatched.
    if (samples <= 0 || samples > samplesPerBuffer) {
        throw HostError("a block size of " + std::to_string(samples) + " samples does not fit buffers of " +
                        std::to_string(samplesPerBuffer) + "; use 1 to " + std::to_string(samplesPerBuffer));
    }
    samplesPerBlock = samples;
    object.dispatch(AudioDispatch::SetBlockSize, 0, samples);
}

void AudioInstance::setSampleRate(float sampleRate) {
    rate = sampleRate;
    object.dispatch(AudioDispatch::SetSampleRate, 0, 0, nullptr, sampleRate);
}

void AudioInstance::writeMember(int pin, const PinValue& value) {
    // Once closed, the members are freed memory.
    if (isClosed() || !pinTable.contains(pin)) return;
    const PinInfo& info = pinTable[pin];
    // If writeValueMember handles the pin, nothing more is written.
    if (writeValueMember(info, value)) return;
    if (info.dataType == PinDataType::Audio && info.valuePtr != nullptr) {
        const std::span<float> samples = buffer(pin);
        // A pin with no buffer gets a null address.
        storeMember(info.valuePtr, samples.empty() ? static_cast<float*>(nullptr) : samples.data());
    }
}

PinValue AudioInstance::readMember(int pin) const {
    if (isClosed() || !pinTable.contains(pin)) return PinValue{};
    return host::readMember(pinTable[pin]);
}

void AudioInstance::deliver(int plug, std::int32_t plugState) {
    // Plugs outside [0, plugCount) are dropped silently.
    if (plug < 0 || plug >= pinTable.plugCount()) return;
    deliverEvent(Event{sampleClock, static_cast<std::int32_t>(EventType::PinStateChange), plugState, 0,
                       static_cast<std::intptr_t>(plug), nullptr});
}

void AudioInstance::deliverEvent(Event event) {
    if (isClosed()) return;
    asleep = false;
    // A copy of the event as given, compared with the event after delivery.
    const Event given = event;
    {
        const RealtimeSection audioPath;
        object.deliver(&event);
    }
    // Only the first event the object changed is kept; the comparison covers every byte of the
    // Event.
    if (!writtenEvent && std::memcmp(&given, &event, sizeof event) != 0) writtenEvent = WrittenEvent{given, event};
}

bool AudioInstance::process(int sampleOffset, int sampleCount) {
    // The check is written as offset > capacity − count so that it cannot overflow; with capacity
    // 512, offset 500 and count 20, 500 > 492 throws.
    if (sampleOffset < 0 || sampleCount < 0 || sampleOffset > samplesPerBuffer - sampleCount) {
        throw HostError("samples " + std::to_string(sampleOffset) + " to " +
                        std::to_string(std::int64_t{sampleOffset} + sampleCount) + " do not fit a block of " +
                        std::to_string(samplesPerBuffer) + "; process within the block size");
    }
    bool called = false;
    // A sleeping or closed object, or one with no process function, is skipped, but the clock
    // still advances below.
    if (!asleep && !isClosed() && processEntry != nullptr) {
        const RealtimeSection audioPath;
        object.process(processEntry, sampleOffset, sampleCount);
        ++calls;
        called = true;
    }
    // The clock is the host's time: it runs on while the object sleeps, and wraps like the
    // module's 32-bit count.
    sampleClock = static_cast<std::int32_t>(static_cast<std::uint32_t>(sampleClock) +
                                            static_cast<std::uint32_t>(sampleCount));
    return called;
}

std::span<float> AudioInstance::storage(int pin) {
    if (!pinTable.contains(pin)) return {};
    // A caller buffer is used whole, capacity samples from its start, with no guard samples.
    if (float* given = callerOwned[static_cast<std::size_t>(pin)]) {
        return {given, static_cast<std::size_t>(samplesPerBuffer)};
    }
    const int at = storageOfPin[static_cast<std::size_t>(pin)];
    if (at < 0) return {};
    return storages[static_cast<std::size_t>(at)];
}

std::span<float> AudioInstance::buffer(int pin) {
    const std::span<float> all = storage(pin);
    // Host storage is trimmed of its guard samples: guard 4 and capacity 512 give subspan(4, 512).
    if (all.empty() || callerOwned[static_cast<std::size_t>(pin)] != nullptr) return all;
    return all.subspan(static_cast<std::size_t>(guard), static_cast<std::size_t>(samplesPerBuffer));
}

HostResult AudioInstance::answer(int opcode, int index, int, void*, float) noexcept {
    switch (static_cast<AudioHostRequest>(opcode)) {
    case AudioHostRequest::SampleClock:
        return sampleClock;
    case AudioHostRequest::PlugBuffer: {
        // A plug whose pin has no buffer is answered with 0.
        const std::span<float> samples = buffer(pinTable.pinOfPlug(index));
        return samples.empty() ? 0 : reinterpret_cast<HostResult>(samples.data());
    }
    case AudioHostRequest::Sleep:
        // With honourSleep false, the request is acknowledged but process keeps calling the
        // object.
        if (honourSleep) asleep = true;
        return 0;
    case AudioHostRequest::OpenNotice:
        return 0; // the buffer is the module's; nothing is written into it
    case AudioHostRequest::PlugCount:
        return pinTable.plugCount();
    case AudioHostRequest::ProcessFunctionChanged:
        // The process function is re-read so that the next process() call uses the new entry.
        processEntry = object.processFunction();
        return 0;
    default:
        return 0;
    }
}

} // namespace host
