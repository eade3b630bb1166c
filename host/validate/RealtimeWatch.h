// State the real-time guard keeps per thread, shared by RealtimeGuard.cpp and the interposed
// C library functions. Plain thread-local words: reading them never allocates or locks.
#pragma once

#include <cstdint>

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

// Defined by RealtimeInterposers.cpp when the interposition is compiled in.
bool interposing() noexcept;

} // namespace host::realtime_watch
