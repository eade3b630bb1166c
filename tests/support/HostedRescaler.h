// A rescaler object driven the way the host drives it: created through a makeModule entry,
// its six buffer addresses written into its pin members, opened, then called per block
// through handle word 6. Counts every request the object makes of the host. Shared by the
// rescaler's tests and the benchmark suite.
#pragma once

#include "framework/ModuleAbi.h"
#include "framework/ModuleHandle.h"
#include "rescaler/RescalerAudio.h"

using MakeModuleEntry = ModuleHandle*(MODULE_ABI*)(int index, int kind, HostCallback callback,
                                                   void* hostHandle);

class HostedRescaler {
public:
    // `makeModule` is the real library's export, or makeCoreRescaler. `buffers` in pin order:
    // Input, Low in, High in, Low out, High out, Output.
    HostedRescaler(MakeModuleEntry makeModule, float* const (&buffers)[kRescalerPinCount]);
    ~HostedRescaler();
    HostedRescaler(const HostedRescaler&) = delete;
    HostedRescaler& operator=(const HostedRescaler&) = delete;

    bool valid() const { return handle != nullptr; }
    ProcessFunction processFunction() const { return handle->process; }
    void* object() const { return handle->object; }

    // [audio thread] one block, as the host calls it.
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

// makeModule for a RescalerAudio built from rescaler_core, without the library around it.
ModuleHandle* MODULE_ABI makeCoreRescaler(int index, int kind, HostCallback callback,
                                          void* hostHandle);
