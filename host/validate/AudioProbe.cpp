#include "AudioProbe.h"

#include "host/loader/ModuleObject.h"
#include "host/runtime/PinMember.h"
#include "framework/Opcodes.h"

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
    audio.buffers.capacity = AudioProbe::kMaxBlock;
    audio.buffers.guardSamples = AudioProbe::kGuard;
    audio.buffers.sharedOutput = options.sharedOutput;
    audio.buffers.sharedInput = options.sharedInput;
    return audio;
}
} // namespace

AudioProbe::AudioProbe(const ModuleLibrary& library, const ProbeOptions& options)
    : sent(reserved(kTransmissionCapacity)),
      instance(library, &AudioProbe::callback, this, probeOptions(options)) {
    instance.open();
}

void AudioProbe::deliver(int plug, std::int32_t plugState) {
    deliverEvent(Event{instance.clock(), static_cast<std::int32_t>(EventType::PinStateChange), plugState, 0,
                       static_cast<std::intptr_t>(plug), nullptr});
}

HostResult MODULE_ABI AudioProbe::callback(ModuleHandle* handle, int opcode, int index, int value, void* ptr,
                                           float opt) noexcept {
    auto* self = static_cast<AudioProbe*>(ModuleObject::hostHandleOf(handle));
    if (self == nullptr || handle->magic != kAudioHandleMagic) return 0;
    switch (static_cast<AudioHostRequest>(opcode)) {
    case AudioHostRequest::Transmit:
    case AudioHostRequest::TransmitAlt:
        if (self->sent.size() < self->sent.capacity()) {
            // The clock the object gave travels in the pointer argument.
            self->sent.push_back({index, value, static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(ptr))});
        }
        return 1;
    default:
        return self->instance.answer(opcode, index, value, ptr, opt);
    }
}

} // namespace host
