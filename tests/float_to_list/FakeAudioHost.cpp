#include "FakeAudioHost.h"

#include "framework/Opcodes.h"

void PrintTo(const AudioRequest& r, std::ostream* os) {
    *os << "{op " << r.opcode << ", index " << r.index << ", value " << r.value << ", ptr "
        << r.ptr << "}";
}

void FakeAudioHost::attach(ModuleHandle* handle) {
    module = reinterpret_cast<AudioModuleHandle*>(handle);
    pinCount = 0;
    while (pinCount < kMaxPins) {
        pins[pinCount] = PinProperties{};
        if (dispatch(static_cast<int>(AudioDispatch::GetPinProperties), pinCount, 0,
                     &pins[pinCount]) == 0)
            break;
        ++pinCount;
    }
}

HostResult FakeAudioHost::dispatch(int opcode, int index, int value, void* ptr, float opt) {
    if (module == nullptr) return 0;
    AudioModuleHandle* target = module;
    if (opcode == static_cast<int>(AudioDispatch::Close)) module = nullptr;
    return target->dispatch(reinterpret_cast<ModuleHandle*>(target), opcode, index, value, ptr,
                            opt);
}

void FakeAudioHost::close() { dispatch(static_cast<int>(AudioDispatch::Close)); }

void FakeAudioHost::deliver(int plug, int plugState) {
    Event event{clock, static_cast<std::int32_t>(EventType::PinStateChange), plugState, 0, plug,
                nullptr};
    module->event(module->object, &event);
}

void FakeAudioHost::runBlock(int sampleCount) {
    module->process(module->object, 0, sampleCount);
}

HostResult MODULE_ABI FakeAudioHost::callback(ModuleHandle* handle, int opcode, int index,
                                              int value, void* ptr, float) {
    auto* host =
        static_cast<FakeAudioHost*>(reinterpret_cast<AudioModuleHandle*>(handle)->hostHandle);
    host->log.push_back({opcode, index, value, reinterpret_cast<std::intptr_t>(ptr)});
    switch (static_cast<AudioHostRequest>(opcode)) {
    case AudioHostRequest::PlugCount: return host->plugCount;
    case AudioHostRequest::SampleClock: return host->clock;
    default: return 0;
    }
}
