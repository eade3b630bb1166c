// The guard where RealtimeInterposers.cpp counts the calls: native builds without sanitizers.
#include "RealtimeGuard.h"
#include "RealtimeWatch.h"

#include "host/runtime/RealtimeSection.h"

namespace host {
namespace {
bool switchWatching(bool watching) noexcept {
    realtime_watch::ThreadState& s = realtime_watch::state;
    const bool was = s.watching;
    s.watching = watching;
    return was;
}

// Installed with the program: every RealtimeSection the host opens reaches the guard.
const bool installed = (realtimeWatchSwitch = &switchWatching, true);
} // namespace

namespace realtime_guard {

bool available() { return installed && realtime_watch::interposing(); }

void reset() noexcept {
    realtime_watch::ThreadState& s = realtime_watch::state;
    for (std::uint32_t& count : s.calls) count = 0;
}

RealtimeTally tally() noexcept {
    RealtimeTally result;
    for (int kind = 0; kind < kGuardedCallKinds; ++kind) {
        result.calls[static_cast<std::size_t>(kind)] = realtime_watch::state.calls[kind];
    }
    return result;
}

const char* unavailableReason() {
    return available() ? ""
                       : "the program's malloc is not the one the modules call, so nothing would be counted";
}

} // namespace realtime_guard
} // namespace host
