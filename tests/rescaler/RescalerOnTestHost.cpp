/*
 * Wraps a RescalerAudio behind its dispatch interface. The constructor creates the module with a
 * static callback, points each pin's value slot at a caller buffer, then opens it, and the
 * destructor closes it. The callback counts every host request, with the count reset once Open
 * returns.
 */
#include "RescalerOnTestHost.h"

#include "framework/ModuleLibrary.h"
#include "framework/Opcodes.h"
#include "framework/PinProperties.h"

RescalerOnTestHost::RescalerOnTestHost(float* const (&buffers)[kRescalerPinCount]) {
    ModuleHandle* created = createModule<RescalerAudio>(&RescalerOnTestHost::hostCallback, this);
    if (created == nullptr) return;
    handle = reinterpret_cast<AudioModuleHandle*>(created);
    for (int pin = 0; pin < kRescalerPinCount; ++pin) {
        PinProperties properties{};
        // Each pin reports where its buffer pointer is stored; a pin with no such slot keeps its
        // default.
        handle->dispatch(created, static_cast<int>(AudioDispatch::GetPinProperties), pin, 0,
                         &properties, 0.0f);
        if (properties.valuePtr != nullptr)
            *static_cast<float**>(properties.valuePtr) = buffers[pin];
    }
    handle->dispatch(created, static_cast<int>(AudioDispatch::Open), 0, 0, nullptr, 0.0f);
    // Discards the requests made during creation, the pin queries and Open.
    requests = 0;
}

RescalerOnTestHost::~RescalerOnTestHost() {
    if (handle == nullptr) return;
    handle->dispatch(reinterpret_cast<ModuleHandle*>(handle),
                     static_cast<int>(AudioDispatch::Close), 0, 0, nullptr, 0.0f);
}

HostResult MODULE_ABI RescalerOnTestHost::hostCallback(ModuleHandle* caller, int opcode, int, int,
                                                       void*, float) {
    auto* self =
        static_cast<RescalerOnTestHost*>(reinterpret_cast<AudioModuleHandle*>(caller)->hostHandle);
    ++self->requests;
    // Only PlugCount gets an answer, the pin count; every other request returns 0.
    return opcode == static_cast<int>(AudioHostRequest::PlugCount) ? kRescalerPinCount : 0;
}
