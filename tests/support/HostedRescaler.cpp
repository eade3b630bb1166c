#include "HostedRescaler.h"

#include <utility>

#include "framework/ModuleLibrary.h"
#include "framework/Opcodes.h"
#include "host/loader/HostError.h"
#include "rescaler/RescalerAudio.h"

HostedRescaler::HostedRescaler(const host::ModuleLibrary& library, float* const (&buffers)[kRescalerPinCount],
                               int capacity) {
    try {
        run(library.makeChecked(ModuleKind::Audio, &HostedRescaler::callback, this), library.displayName(),
            buffers, capacity);
    } catch (const host::HostError& error) {
        why = error.what();
    }
}

HostedRescaler::HostedRescaler(float* const (&buffers)[kRescalerPinCount], int capacity) {
    try {
        // Statically linked: no library code to keep loaded.
        run(host::ModuleObject(nullptr, createModule<RescalerAudio>(&HostedRescaler::callback, this),
                               ModuleKind::Audio),
            "rescaler_core", buffers, capacity);
    } catch (const host::HostError& error) {
        why = error.what();
    }
}

void HostedRescaler::run(host::ModuleObject made, const std::string& moduleName,
                         float* const (&buffers)[kRescalerPinCount], int capacity) {
    target = made.objectAddress();
    host::AudioOptions options;
    options.blockSize = capacity;
    options.honourSleep = false; // every call reaches the process function
    options.buffers.capacity = capacity;
    options.buffers.callerBuffers.assign(buffers, buffers + kRescalerPinCount);
    instance.emplace(std::move(made), moduleName, options);
    instance->open();
    requests = 0; // only what happens while processing counts
}

HostResult MODULE_ABI HostedRescaler::callback(ModuleHandle* caller, int opcode, int index, int value, void* ptr,
                                               float opt) noexcept {
    auto* self = static_cast<HostedRescaler*>(host::ModuleObject::hostHandleOf(caller));
    if (self == nullptr) return 0;
    ++self->requests;
    // Nothing is answered before the instance holds the object (inside makeModule).
    return self->instance ? self->instance->answer(opcode, index, value, ptr, opt) : 0;
}
