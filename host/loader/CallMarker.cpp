#include "CallMarker.h"

#include <atomic>

namespace host {

// Separate words rather than one record: each is always lock-free, and a handler that reads
// them part-way through a change still names a real library and a real call.
struct CallMarks {
    std::atomic<const char*> library{nullptr};
    std::atomic<const char*> call{nullptr};
    std::atomic<int> opcode{-1};
};
static_assert(std::atomic<const char*>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

namespace {
// Each thread's own: a crash or an exit() is handled on the thread that made it, so that
// thread's innermost call is the one to name, whatever other threads are doing. One record,
// found once per call: on Windows every thread_local access is a call into the runtime, and a
// marker is made around every process call.
thread_local CallMarks threadMarks;

MarkedCall read(const CallMarks& marks) noexcept {
    return MarkedCall{marks.library.load(std::memory_order_relaxed), marks.call.load(std::memory_order_relaxed),
                      marks.opcode.load(std::memory_order_relaxed)};
}

void mark(CallMarks& marks, const MarkedCall& call) noexcept {
    marks.library.store(call.library, std::memory_order_relaxed);
    marks.call.store(call.call, std::memory_order_relaxed);
    marks.opcode.store(call.opcode, std::memory_order_relaxed);
    std::atomic_signal_fence(std::memory_order_seq_cst); // seen by a handler on this thread
}
} // namespace

MarkedCall markedCall() noexcept { return read(threadMarks); }

CallMarker::CallMarker(const char* library, const char* call, int opcode) noexcept
    : marks(threadMarks), outer(read(marks)) {
    mark(marks, MarkedCall{library, call, opcode});
}

CallMarker::~CallMarker() { mark(marks, outer); }

} // namespace host
