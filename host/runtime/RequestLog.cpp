/*
 * Appends requests into storage reserved at construction, and only counts the requests that no
 * longer fit.
 */
#include "RequestLog.h"

namespace host {

RequestLog::RequestLog(std::size_t capacity) : limit(capacity) { recorded.reserve(capacity); }

std::size_t RequestLog::record(const LoggedRequest& request) noexcept {
    // At the limit nothing is pushed, so push_back never grows past the reserved capacity and
    // never allocates.
    if (recorded.size() == limit) {
        ++droppedCount;
        return kNotKept;
    }
    recorded.push_back(request);
    return recorded.size() - 1;
}

void RequestLog::answered(std::size_t at, HostResult answer) noexcept {
    // kNotKept is larger than any size, so answering a request that was not kept does nothing.
    if (at < recorded.size()) recorded[at].answer = answer;
}

void RequestLog::clear() noexcept {
    // std::vector::clear keeps the capacity, so recording stays allocation-free after a clear.
    recorded.clear();
    droppedCount = 0;
}

std::size_t RequestLog::count(RequestSide side, int opcode) const {
    std::size_t n = 0;
    for (const LoggedRequest& request : recorded) {
        if (request.side == side && request.opcode == opcode) ++n;
    }
    return n;
}

} // namespace host
