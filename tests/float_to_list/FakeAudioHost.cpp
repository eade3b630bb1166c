/*
 * Drives one audio-side object for tests: attach takes the object and reads its pin descriptions,
 * dispatch, deliver and runBlock pass opcodes, pin-state events and blocks to it, and callback
 * answers the object's requests by logging each one and returning the plug count or the clock, 0
 * for anything else.
 */
#include "FakeAudioHost.h"

#include <utility>

#include "framework/Event.h"
#include "framework/Opcodes.h"

void PrintTo(const AudioRequest& r, std::ostream* os) {
    *os << "{op " << r.opcode << ", index " << r.index << ", value " << r.value << ", ptr "
        << r.ptr << "}";
}

void FakeAudioHost::attach(host::ModuleObject made) {
    object = std::move(made);
    pinCount = 0;
    while (pinCount < kMaxPins) {
        pins[pinCount] = PinProperties{};
        // A description answered 0 ends the scan: that slot is left blank and uncounted, so a
        // module refusing pin 5 gets pinCount 5, and no more than kMaxPins are ever read.
        if (object.dispatch(AudioDispatch::GetPinProperties, pinCount, 0, &pins[pinCount]) == 0)
            break;
        ++pinCount;
    }
}

HostResult FakeAudioHost::dispatch(int opcode, int index, int value, void* ptr, float opt) {
    if (opcode == host::ModuleObject::kCloseOpcode) return object.close();
    return object.dispatchOpcode(opcode, index, value, ptr, opt);
}

void FakeAudioHost::deliver(int plug, int plugState) {
    Event event{clock, static_cast<std::int32_t>(EventType::PinStateChange), plugState, 0, plug,
                nullptr};
    object.deliver(&event);
}

void FakeAudioHost::runBlock(int sampleCount) {
    object.process(object.processFunction(), 0, sampleCount);
}

HostResult MODULE_ABI FakeAudioHost::callback(ModuleHandle* handle, int opcode, int index,
                                              int value, void* ptr, float) {
    auto* self = static_cast<FakeAudioHost*>(host::ModuleObject::hostHandleOf(handle));
    if (self == nullptr) return 0;
    self->log.push_back({opcode, index, value, reinterpret_cast<std::intptr_t>(ptr)});
    switch (static_cast<AudioHostRequest>(opcode)) {
    case AudioHostRequest::PlugCount: return self->plugCount;
    case AudioHostRequest::SampleClock: return self->clock;
    default: return 0;
    }
}
