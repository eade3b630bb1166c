#include "HeapPoison.h"

#include "RealtimeGuard.h"
#include "RealtimeWatch.h"

namespace host {

bool HeapPoison::available() { return realtime_guard::available(); }

const char* HeapPoison::unavailableReason() {
    return available() ? "" : "fresh heap memory is filled only where the real-time guard's allocator stands in";
}

HeapPoison::HeapPoison(unsigned char pattern) noexcept {
    realtime_watch::freshBlockPattern.store(pattern, std::memory_order_relaxed);
}

HeapPoison::~HeapPoison() { realtime_watch::freshBlockPattern.store(-1, std::memory_order_relaxed); }

} // namespace host
