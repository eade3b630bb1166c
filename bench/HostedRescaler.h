// A rescaler object driven the way the host drives it: created through a makeModule entry,
// its six buffer addresses written into its pin members, opened, then called per block
// through handle word 6. Counts every request the object makes of the host.
#pragma once

#include "BenchWorkload.h"
#include "framework/ModuleAbi.h"
#include "framework/ModuleHandle.h"

using MakeModuleEntry = ModuleHandle*(MODULE_ABI*)(int index, int kind, HostCallback callback,
                                                   void* hostHandle);

class HostedRescaler {
public:
    // `makeModule` is the real library's export, or one that builds the object in-process.
    HostedRescaler(MakeModuleEntry makeModule, BenchWorkload& workload);
    ~HostedRescaler();
    HostedRescaler(const HostedRescaler&) = delete;
    HostedRescaler& operator=(const HostedRescaler&) = delete;

    bool valid() const { return handle != nullptr; }

    // [audio thread] one block from sample 0, as the host calls it.
    void process(int sampleCount) { handle->process(handle->object, 0, sampleCount); }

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
