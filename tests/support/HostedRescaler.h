// A rescaler object driven the way the host drives it: made by the real library's makeModule or
// from rescaler_core, run by the runtime's AudioInstance over six buffers the caller owns, opened
// (dispatch 0, 2, 3), then called per block through handle word 6. Counts every request the
// object makes of the host once open. Shared by the rescaler's tests and the benchmark suite.
#pragma once

#include <optional>
#include <string>

#include "framework/ModuleAbi.h"
#include "framework/ModuleHandle.h"
#include "host/loader/ModuleLibrary.h"
#include "host/loader/ModuleObject.h"
#include "host/runtime/AudioInstance.h"
#include "host/runtime/Host.h"
#include "rescaler/RescalerPins.h"

class HostedRescaler : private host::RequestWatcher {
public:
    // The object `library` makes. `buffers` in pin order (Input, Low in, High in, Low out, High
    // out, Output), `capacity` samples each, which is also the block size the object is told.
    HostedRescaler(const host::ModuleLibrary& library, float* const (&buffers)[kRescalerPinCount], int capacity);
    // The same with a RescalerAudio of rescaler_core, linked into this program.
    HostedRescaler(float* const (&buffers)[kRescalerPinCount], int capacity);
    HostedRescaler(const HostedRescaler&) = delete;
    HostedRescaler& operator=(const HostedRescaler&) = delete;

    // False when no object could be made or run; failure() says why.
    bool valid() const { return instance.has_value(); }
    const std::string& failure() const { return why; }

    // [audio thread] samples [sampleOffset, sampleOffset + sampleCount) of every buffer, through
    // AudioInstance::process. Throws HostError for a range outside the buffers.
    void process(int sampleOffset, int sampleCount) { instance->process(sampleOffset, sampleCount); }

    // What a careless host may do instead: handle word 6 called directly, with any range.
    ProcessFunction processFunction() const { return instance->processFunction(); }
    void* object() const { return target; }

    // Requests since the object was opened.
    int hostRequests() const { return requests; }

private:
    void run(host::ModuleObject made, const std::string& moduleName, float* const (&buffers)[kRescalerPinCount],
             int capacity);
    void requested(const host::HostRequest&) override { ++requests; }

    host::Host host; // answers; routes nothing
    std::optional<host::AudioInstance> instance;
    void* target = nullptr; // handle word 3
    std::string why;
    int requests = 0;
};
