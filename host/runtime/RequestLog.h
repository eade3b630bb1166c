// Every request module objects make of the host and its answer, kept for tests and diagnostics. The capacity
// is reserved up front, so recording never allocates (it runs inside the per-block call).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "framework/ModuleAbi.h"

namespace host {

enum class RequestSide : int {
    Audio = 1, // same numbers as ModuleKind
    Gui = 2,
};

struct LoggedRequest {
    RequestSide side;
    int opcode;
    int index;
    int value;
    std::intptr_t ptr; // the pointer argument as an integer (a sample clock for transmit)
    float opt;
    HostResult answer = 0;
};

class RequestLog {
public:
    // Capacity 0 records nothing.
    explicit RequestLog(std::size_t capacity);

    // [any thread the host calls on] no allocation; requests past the capacity are counted only.
    // Where it was kept, for answered(); kNotKept when it was not.
    std::size_t record(const LoggedRequest& request) noexcept;
    void answered(std::size_t at, HostResult answer) noexcept;
    void clear() noexcept;

    std::span<const LoggedRequest> entries() const { return {recorded.data(), recorded.size()}; }
    std::size_t dropped() const { return droppedCount; }
    std::size_t count(RequestSide side, int opcode) const;

    static constexpr std::size_t kNotKept = static_cast<std::size_t>(-1);

private:
    std::vector<LoggedRequest> recorded;
    std::size_t limit;
    std::size_t droppedCount = 0;
};

} // namespace host
