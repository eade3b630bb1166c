#include "RealtimeGuard.h"

#include "host/runtime/RealtimeSection.h"

#if MODHOST_REALTIME_INTERPOSE
#include "RealtimeWatch.h"
#endif

namespace host {
namespace {
constexpr const char* kCallNames[kGuardedCallKinds] = {
    "malloc",    "calloc",       "realloc",         "aligned allocation",
    "free",      "operator new", "operator delete", "pthread_mutex_lock",
    "file open",
};

#if MODHOST_REALTIME_INTERPOSE
bool switchWatching(bool watching) noexcept {
    realtime_watch::ThreadState& s = realtime_watch::state;
    const bool was = s.watching;
    s.watching = watching;
    return was;
}

// Installed with the program: every RealtimeSection the host opens reaches the guard.
const bool installed = (realtimeWatchSwitch = &switchWatching, true);
#endif
} // namespace

std::uint32_t RealtimeTally::total() const {
    std::uint32_t sum = 0;
    for (std::uint32_t count : calls) sum += count;
    return sum;
}

std::string RealtimeTally::describe() const {
    std::string text;
    for (int kind = 0; kind < kGuardedCallKinds; ++kind) {
        const std::uint32_t count = calls[static_cast<std::size_t>(kind)];
        if (count == 0) continue;
        if (!text.empty()) text += ", ";
        text += std::to_string(count) + (text.empty() ? (count == 1 ? " call of " : " calls of ") : " of ");
        text += kCallNames[kind];
    }
    return text;
}

namespace realtime_guard {

#if MODHOST_REALTIME_INTERPOSE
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
#else
bool available() { return false; }
const char* unavailableReason() {
#if defined(_WIN32)
    return "heap, lock and file calls are watched by interposition, which is native-only";
#else
    return "heap, lock and file calls are not watched in sanitizer builds";
#endif
}
void reset() noexcept {}
RealtimeTally tally() noexcept { return {}; }
#endif

} // namespace realtime_guard
} // namespace host
