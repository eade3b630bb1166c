#include "HostedRescaler.h"

#include "framework/ModuleLibrary.h"
#include "framework/Opcodes.h"
#include "framework/PinProperties.h"

namespace {
constexpr int kAudioKind = static_cast<int>(ModuleKind::Audio);
} // namespace

HostedRescaler::HostedRescaler(MakeModuleEntry makeModule,
                               float* const (&buffers)[kRescalerPinCount]) {
    ModuleHandle* created = makeModule(0, kAudioKind, &HostedRescaler::hostCallback, this);
    if (created == nullptr) return;
    handle = reinterpret_cast<AudioModuleHandle*>(created);
    for (int pin = 0; pin < kRescalerPinCount; ++pin) {
        PinProperties properties{};
        if (handle->dispatch(created, static_cast<int>(AudioDispatch::GetPinProperties), pin, 0,
                             &properties, 0.0f) == 0 ||
            properties.valuePtr == nullptr) {
            continue;
        }
        *static_cast<float**>(properties.valuePtr) = buffers[pin];
    }
    handle->dispatch(created, static_cast<int>(AudioDispatch::Open), 0, 0, nullptr, 0.0f);
    requests = 0; // only what happens while processing counts
}

HostedRescaler::~HostedRescaler() {
    if (handle == nullptr) return;
    handle->dispatch(reinterpret_cast<ModuleHandle*>(handle),
                     static_cast<int>(AudioDispatch::Close), 0, 0, nullptr, 0.0f);
}

HostResult MODULE_ABI HostedRescaler::hostCallback(ModuleHandle* caller, int opcode, int, int,
                                                   void*, float) {
    auto* self =
        static_cast<HostedRescaler*>(reinterpret_cast<AudioModuleHandle*>(caller)->hostHandle);
    ++self->requests;
    return opcode == static_cast<int>(AudioHostRequest::PlugCount) ? kRescalerPinCount : 0;
}

ModuleHandle* MODULE_ABI makeCoreRescaler(int index, int kind, HostCallback callback,
                                          void* hostHandle) {
    if (index != 0 || kind != kAudioKind) return nullptr;
    return createModule<RescalerAudio>(callback, hostHandle);
}
