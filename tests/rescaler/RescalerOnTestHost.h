// A RescalerAudio from rescaler_core driven the way the host drives it: the six buffer
// addresses written through its pin table, opened, then called per block through handle
// word 6. Counts every request the object makes of the host.
#pragma once

#include "framework/ModuleHandle.h"
#include "rescaler/RescalerAudio.h"

class RescalerOnTestHost {
public:
    // In pin order: Input, Low in, High in, Low out, High out, Output.
    explicit RescalerOnTestHost(float* const (&buffers)[kRescalerPinCount]);
    ~RescalerOnTestHost();
    RescalerOnTestHost(const RescalerOnTestHost&) = delete;
    RescalerOnTestHost& operator=(const RescalerOnTestHost&) = delete;

    bool valid() const { return handle != nullptr; }
    ProcessFunction processFunction() const { return handle->process; }
    void* object() const { return handle->object; }
    void process(int sampleOffset, int sampleCount) {
        handle->process(handle->object, sampleOffset, sampleCount);
    }

    // Requests since the object was opened.
    int hostRequests() const { return requests; }

private:
    static HostResult MODULE_ABI hostCallback(ModuleHandle* caller, int opcode, int index,
                                              int value, void* ptr, float opt);

    AudioModuleHandle* handle = nullptr;
    int requests = 0;
};
