#include "HeapPoison.h"

#include <string>

#include "RealtimeGuard.h"
#include "RealtimeWatch.h"

namespace host {

bool HeapPoison::available() { return realtime_guard::available(); }

const char* HeapPoison::unavailableReason() {
    // Built once, on first use; the empty string is returned while the guard is available.
    static const std::string reason =
        std::string("fresh heap memory cannot be filled: ") + realtime_guard::unavailableReason();
    return available() ? "" : reason.c_str();
}

HeapPoison::HeapPoison(unsigned char pattern) noexcept {
    realtime_watch::freshBlockPattern.store(pattern, std::memory_order_relaxed);
}

HeapPoison::~HeapPoison() { realtime_watch::freshBlockPattern.store(-1, std::memory_order_relaxed); }

} // namespace host
