// State the real-time guard keeps per thread, shared by RealtimeGuard.cpp and the interposed
// C library functions. Plain thread-local words: reading them never allocates or locks.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "RealtimeGuard.h"

namespace host::realtime_watch {

struct ThreadState {
    bool watching;
    std::uint32_t calls[kGuardedCallKinds];
};

// Zero-initialised thread-local storage of the executable: usable from the first malloc on.
extern __thread ThreadState state;

inline void note(GuardedCall call) noexcept {
    ThreadState& s = state;
    if (s.watching) ++s.calls[static_cast<int>(call)];
}

// The byte every fresh heap block is filled with, or -1 for none (HeapPoison.h).
inline std::atomic<int> freshBlockPattern{-1};

inline void poisonFresh(void* block, std::size_t size) noexcept {
    const int pattern = freshBlockPattern.load(std::memory_order_relaxed);
    if (pattern >= 0 && block != nullptr) std::memset(block, pattern, size);
}

// Defined where calls are watched: RealtimeInterposers.cpp, RealtimeWindowsCalls.cpp.
bool interposing() noexcept;

} // namespace host::realtime_watch
