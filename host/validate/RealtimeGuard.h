// Counts the heap, lock, wait, sleep, file and thread calls a thread makes while it is inside a
// watching RealtimeSection (host/RealtimeSection.h): the host opens one around every process
// call and every event delivery. Natively the counting comes from RealtimeInterposers.cpp,
// whose malloc, free, operator new, pthread_mutex_lock, nanosleep, fopen and relatives in the
// program take the place of the C library's for every module the program loads (symbol
// interposition); on Windows from RealtimeImportPatch.cpp, which points each module library's
// imports of such functions at counting ones as the library is loaded.
// Linking this library in installs the guard. In sanitizer builds nothing is counted and
// available() is false.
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
    MutexLock, // pthread_mutex_lock and trylock; EnterCriticalSection, AcquireSRWLock*
    FileOpen,  // fopen, open, openat and their 64-bit forms; CreateFile, _wfopen, _open
    Wait,      // pthread_cond_wait, sem_wait; WaitForSingleObject, WaitForMultipleObjects
    Sleep,     // nanosleep, clock_nanosleep, usleep, sleep; Sleep, SleepEx
    ThreadStart, // pthread_create; CreateThread, _beginthreadex
    SystemHeap,  // HeapAlloc, HeapReAlloc, HeapFree (Windows)
};
inline constexpr int kGuardedCallKinds = 13;

// Calls counted on one thread, by kind.
struct RealtimeTally {
    std::array<std::uint32_t, kGuardedCallKinds> calls{};

    std::uint32_t total() const;
    // "2 calls of malloc, 1 of mutex lock"; empty when nothing was counted.
    std::string describe() const;
};

namespace realtime_guard {
// True when calls are really counted (any build without sanitizers).
bool available();
// True when the program's own calls are counted too, not only those of the module libraries it
// loads (interposition does both; patching a library's imports only that library's).
bool watchesProgram();
// Why not, when available() is false: one sentence.
const char* unavailableReason();
// Clears the calling thread's tally.
void reset() noexcept;
// The calling thread's tally since the last reset.
RealtimeTally tally() noexcept;
} // namespace realtime_guard

} // namespace host
