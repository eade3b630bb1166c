// Counts the heap, lock and file calls a thread makes while it is inside a watching
// RealtimeSection (host/RealtimeSection.h): the host opens one around every process call and
// every event delivery. The counting itself comes from RealtimeInterposers.cpp, whose malloc,
// free, operator new, pthread_mutex_lock, fopen, open and relatives in the program take the
// place of the C library's for every module the program loads (symbol interposition).
// Linking this library in installs the guard. Native builds only: on Windows and in sanitizer
// builds nothing is counted and available() is false.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace host {

enum class GuardedCall : int {
    Malloc,
    Calloc,
    Realloc,
    AlignedAlloc, // aligned_alloc, posix_memalign, memalign
    Free,
    OperatorNew,
    OperatorDelete,
    MutexLock, // pthread_mutex_lock, pthread_mutex_trylock
    FileOpen,  // fopen, open, openat and their 64-bit forms
};
inline constexpr int kGuardedCallKinds = 9;

// Calls counted on one thread, by kind.
struct RealtimeTally {
    std::array<std::uint32_t, kGuardedCallKinds> calls{};

    std::uint32_t total() const;
    // "2 calls of malloc, 1 of pthread_mutex_lock"; empty when nothing was counted.
    std::string describe() const;
};

namespace realtime_guard {
// True when calls are really counted (a native build without sanitizers).
bool available();
// Why not, when available() is false: one sentence.
const char* unavailableReason();
// Clears the calling thread's tally.
void reset() noexcept;
// The calling thread's tally since the last reset.
RealtimeTally tally() noexcept;
} // namespace realtime_guard

} // namespace host
