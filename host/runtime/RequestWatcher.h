// What a Host lets its user watch: every request an object makes and every transmission of an
// audio-side object, without answering anything itself (validate's probes count, record and
// judge through it). The hooks run inside the object's request, on its thread, on the audio
// thread too: they must not allocate there and must not throw.
#pragma once

#include <cstdint>

#include "PinValue.h"
#include "RequestLog.h"
#include "framework/ModuleAbi.h"

namespace host {

// One request as the object made it.
struct HostRequest {
    RequestSide side; // by the magic word of the caller's handle
    int opcode;
    int index;
    int value;
    void* ptr;
    float opt;
};

class RequestWatcher {
public:
    virtual ~RequestWatcher() = default;
    // Before the host answers. May call into the objects through the host (Host::tellGuiAtOnce).
    virtual void requested(const HostRequest&) {}
    // Every request 0 or 4: `sent.pin` is -1 for a plug the object does not have.
    virtual void transmitted(const Transmission&) noexcept {}
    // A request made from inside a call into one of this host's objects whose first argument,
    // `word`, was neither that object's handle nor another of this host's: refused with 0.
    virtual void refused(const HostRequest&, const void* /*word*/) noexcept {}
};

} // namespace host
