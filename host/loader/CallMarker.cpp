#include "CallMarker.h"

#include <atomic>

#include "Platform.h"

namespace host {

MarkedCall markedCall() noexcept {
    const auto* mark = static_cast<const MarkedCall*>(threadCallMark());
    return mark != nullptr ? *mark : MarkedCall{};
}

CallMarker::CallMarker(const char* library, const char* call, int opcode) noexcept
    : CallMarker(MarkedCall{library, call, opcode}) {}

CallMarker::CallMarker(const MarkedCall& call) noexcept : mark(call), outer(threadCallMark()) {
    // The record is whole before the thread points to it: a handler on this thread that runs
    // in between reads the outer mark, never half of this one.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    setThreadCallMark(&mark);
}

CallMarker::~CallMarker() {
    setThreadCallMark(outer);
    std::atomic_signal_fence(std::memory_order_seq_cst);
}

} // namespace host
