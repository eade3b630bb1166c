/*
 * Sums a thread's counted calls and words them for failure messages; kCallNames is indexed by
 * GuardedCall, so its entries must keep the enum's order.
 */
#include "RealtimeGuard.h"

namespace host {
namespace {
constexpr const char* kCallNames[kGuardedCallKinds] = {
    "malloc",     "calloc",       "realloc",         "aligned allocation",
    "free",       "operator new", "operator delete", "mutex lock",
    "file open",  "wait",         "sleep",           "thread creation",
    "HeapAlloc/HeapReAlloc/HeapFree",
};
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
        // Only the first kind says "call of" or "calls of": 2 mallocs and 1 mutex lock read "2
        // calls of malloc, 1 of mutex lock".
        text += std::to_string(count) + (text.empty() ? (count == 1 ? " call of " : " calls of ") : " of ");
        text += kCallNames[kind];
    }
    return text;
}

} // namespace host
