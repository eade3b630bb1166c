// A host for audio-side objects in the framework's tests: it answers what the base asks and
// logs every request.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/Event.h"
#include "framework/ModuleHandle.h"
#include "framework/Opcodes.h"

struct Request {
    int opcode;
    int index;
    int value;
    std::intptr_t ptr;
};

// A host that answers plug count, buffer addresses, the clock, plug positions and plug
// queries, and logs every request (and the Events queued with request 19).
struct ScriptedHost {
    int plugCount = 0;
    int clock = 0;
    int plugPosition = 0;
    HostResult queryAnswer = 0;
    std::vector<Request> log;
    std::vector<Event> queued;
    float buffers[8][4] = {};

    static HostResult MODULE_ABI callback(ModuleHandle* handle, int opcode, int index, int value,
                                          void* ptr, float) {
        auto* audio = reinterpret_cast<AudioModuleHandle*>(handle);
        auto* host = static_cast<ScriptedHost*>(audio->hostHandle);
        host->log.push_back({opcode, index, value, reinterpret_cast<std::intptr_t>(ptr)});
        switch (static_cast<AudioHostRequest>(opcode)) {
        case AudioHostRequest::PlugCount: return host->plugCount;
        case AudioHostRequest::SampleClock: return host->clock;
        case AudioHostRequest::PlugBuffer:
            return index >= 0 && index < 8 ? reinterpret_cast<HostResult>(host->buffers[index]) : 0;
        case AudioHostRequest::PlugPosition: return host->plugPosition;
        case AudioHostRequest::QueryPlug: return host->queryAnswer;
        case AudioHostRequest::QueueEvent:
            // The Event lives on the module's stack: copied during the request.
            if (ptr != nullptr) host->queued.push_back(*static_cast<const Event*>(ptr));
            return 1;
        default: return 0;
        }
    }

    int count(AudioHostRequest opcode) const {
        int n = 0;
        for (const Request& r : log) n += r.opcode == static_cast<int>(opcode);
        return n;
    }
};
