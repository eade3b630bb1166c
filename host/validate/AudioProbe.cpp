/*
 * Gives an AudioInstance its own Host, which keeps changes and reports requests to this probe, and
 * then opens the object. Transmissions go into a vector reserved up front, and refused requests go
 * to RefusedRequests.
 */
#include "AudioProbe.h"


namespace host {
namespace {
std::vector<ProbeTransmission> reserved(std::size_t capacity) {
    std::vector<ProbeTransmission> transmissions;
    transmissions.reserve(capacity);
    return transmissions;
}

AudioOptions probeOptions(const ProbeOptions& options) {
    AudioOptions audio;
    audio.blockSize = options.blockSize;
    audio.sampleRate = options.sampleRate;
    audio.honourSleep = options.honourSleep;
    // Every buffer is sized for the largest plan block, with guard samples on either side,
    // whatever the starting block size.
    audio.buffers.capacity = AudioProbe::kMaxBlock;
    audio.buffers.guardSamples = AudioProbe::kGuard;
    audio.buffers.sharedOutput = options.sharedOutput;
    audio.buffers.sharedInput = options.sharedInput;
    audio.buffers.callerBuffers = options.callerBuffers;
    return audio;
}
} // namespace

// Members are built in declaration order: sent, refusals and host exist before instance receives
// &host. attach and then open run once the instance exists.
AudioProbe::AudioProbe(const ModuleLibrary& library, const ProbeOptions& options)
    : sent(reserved(kTransmissionCapacity)), host({.delivery = ChangeDelivery::Kept, .watcher = this}),
      instance(library, &Host::entry, &host, probeOptions(options)) {
    host.attach(instance);
    instance.open();
}

void AudioProbe::deliver(int plug, std::int32_t plugState) {
    // The event carries the instance's current clock, and the plug index travels in the
    // pointer-sized field.
    deliverEvent(Event{instance.clock(), static_cast<std::int32_t>(EventType::PinStateChange), plugState, 0,
                       static_cast<std::intptr_t>(plug), nullptr});
}

void AudioProbe::transmitted(const Transmission& transmission) noexcept {
    // Once the reserved capacity is full, transmissions are dropped rather than growing the vector
    // on the audio thread.
    if (sent.size() < sent.capacity()) sent.push_back({transmission.plug, transmission.state, transmission.clock});
}

} // namespace host
