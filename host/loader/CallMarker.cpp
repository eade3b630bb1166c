#include "CallMarker.h"

#include <atomic>

namespace host {
namespace {
// Each thread's own: a crash or an exit() is handled on the thread that made it, so that
// thread's innermost call is the one to name, whatever other threads are doing, and each
// thread's marks nest properly. Separate words rather than one record: each is always
// lock-free, and a handler that reads them part-way through a change still names a real
// library and a real call.
thread_local std::atomic<const char*> libraryUnderWay{nullptr};
thread_local std::atomic<const char*> callUnderWay{nullptr};
thread_local std::atomic<int> opcodeUnderWay{-1};
static_assert(std::atomic<const char*>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

void mark(const MarkedCall& call) noexcept {
    libraryUnderWay.store(call.library, std::memory_order_relaxed);
    callUnderWay.store(call.call, std::memory_order_relaxed);
    opcodeUnderWay.store(call.opcode, std::memory_order_relaxed);
    std::atomic_signal_fence(std::memory_order_seq_cst); // seen by a handler on this thread
}
} // namespace

MarkedCall markedCall() noexcept {
    return MarkedCall{libraryUnderWay.load(std::memory_order_relaxed), callUnderWay.load(std::memory_order_relaxed),
                      opcodeUnderWay.load(std::memory_order_relaxed)};
}

CallMarker::CallMarker(const char* library, const char* call, int opcode) noexcept
    : outer(markedCall()) {
    mark(MarkedCall{library, call, opcode});
}

CallMarker::~CallMarker() { mark(outer); }

} // namespace host
