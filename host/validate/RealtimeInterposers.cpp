// The C library's heap, lock, wait, sleep, file and thread functions as the program defines
// them, so that every module the program loads binds to these (symbol interposition). Each one
// notes the call for the real-time guard and forwards: the heap functions to glibc's own
// __libc_ entry points, which need no lookup (dlsym itself allocates), the others to the next
// definition found with dlsym(RTLD_NEXT). The allocating ones also fill fresh blocks while a
// HeapPoison lives. operator new and delete are weak, so that a program with its own
// replacements (an allocation-counting test) keeps them; theirs then reach malloc and free.
#undef _FORTIFY_SOURCE // the fortified open is an inline wrapper that this file replaces

#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <semaphore.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "RealtimeWatch.h"

// C linkage gives these definitions the C library's own symbol names, and default visibility keeps
// them exported even where a build hides symbols by default.
#define MODHOST_INTERPOSED extern "C" __attribute__((visibility("default")))

extern "C" {
// Forwarding the heap functions to these glibc entry points, rather than to malloc and free, keeps
// the wrappers from calling themselves.
void* __libc_malloc(std::size_t size) noexcept;
void* __libc_calloc(std::size_t count, std::size_t size) noexcept;
void* __libc_realloc(void* block, std::size_t size) noexcept;
void* __libc_memalign(std::size_t alignment, std::size_t size) noexcept;
void __libc_free(void* block) noexcept;
// memalign is declared in <malloc.h>, which this file does not include.
void* memalign(std::size_t alignment, std::size_t size) noexcept;
}

namespace {
using host::GuardedCall;
using host::realtime_watch::note;
using host::realtime_watch::poisonFresh;

using MutexFunction = int (*)(pthread_mutex_t*);
using FopenFunction = FILE* (*)(const char*, const char*);
using OpenFunction = int (*)(const char*, int, ...);
using OpenatFunction = int (*)(int, const char*, int, ...);
using CondWaitFunction = int (*)(pthread_cond_t*, pthread_mutex_t*);
using CondTimedwaitFunction = int (*)(pthread_cond_t*, pthread_mutex_t*, const timespec*);
using CondClockwaitFunction = int (*)(pthread_cond_t*, pthread_mutex_t*, clockid_t, const timespec*);
using SemWaitFunction = int (*)(sem_t*);
using SemTimedwaitFunction = int (*)(sem_t*, const timespec*);
using NanosleepFunction = int (*)(const timespec*, timespec*);
using ClockNanosleepFunction = int (*)(clockid_t, int, const timespec*, timespec*);
using UsleepFunction = int (*)(useconds_t);
using SleepFunction = unsigned (*)(unsigned);
using ThreadStartFunction = void* (*)(void*);
using CreateFunction = int (*)(pthread_t*, const pthread_attr_t*, ThreadStartFunction, void*);

// One slot per forwarded non-heap function; each starts null and holds the next definition once it
// has been looked up.
struct NextDefinitions {
    MutexFunction mutexLock;
    MutexFunction mutexTrylock;
    FopenFunction fopen;
    FopenFunction fopen64;
    OpenFunction open;
    OpenFunction open64;
    OpenatFunction openat;
    OpenatFunction openat64;
    CondWaitFunction condWait;
    CondTimedwaitFunction condTimedwait;
    CondClockwaitFunction condClockwait;
    SemWaitFunction semWait;
    SemTimedwaitFunction semTimedwait;
    NanosleepFunction nanosleep;
    ClockNanosleepFunction clockNanosleep;
    UsleepFunction usleep;
    SleepFunction sleep;
    CreateFunction create;
};
// Zero-initialised as a namespace-scope object before any constructor runs, so a call arriving
// before resolveNextDefinitions finds null slots and looks them up itself.
NextDefinitions next{};

template <class Function>
Function lookUp(Function& slot, const char* name) noexcept {
    // Only a null slot is looked up, so a name costs one dlsym once it resolves; a failed lookup
    // stays null and is tried again on the next call.
    if (slot == nullptr) slot = reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
    return slot;
}

// The condition variables of today's ABI: glibc keeps an older one under the same names.
template <class Function>
Function lookUpCurrent(Function& slot, const char* name) noexcept {
    // The versioned lookup comes first; if that version is not found, the slot is still null and
    // the plain lookup fills it.
    if (slot == nullptr) slot = reinterpret_cast<Function>(::dlvsym(RTLD_NEXT, name, "GLIBC_2.3.2"));
    return lookUp(slot, name);
}

// Resolved before main, while nothing is watched; a call that comes even earlier looks its
// function up on the way.
__attribute__((constructor)) void resolveNextDefinitions() {
    lookUp(next.mutexLock, "pthread_mutex_lock");
    lookUp(next.mutexTrylock, "pthread_mutex_trylock");
    lookUp(next.fopen, "fopen");
    lookUp(next.fopen64, "fopen64");
    lookUp(next.open, "open");
    lookUp(next.open64, "open64");
    lookUp(next.openat, "openat");
    lookUp(next.openat64, "openat64");
    lookUpCurrent(next.condWait, "pthread_cond_wait");
    lookUpCurrent(next.condTimedwait, "pthread_cond_timedwait");
    lookUp(next.condClockwait, "pthread_cond_clockwait");
    lookUp(next.semWait, "sem_wait");
    lookUp(next.semTimedwait, "sem_timedwait");
    lookUp(next.nanosleep, "nanosleep");
    lookUp(next.clockNanosleep, "clock_nanosleep");
    lookUp(next.usleep, "usleep");
    lookUp(next.sleep, "sleep");
    lookUp(next.create, "pthread_create");
}

// The mode argument exists only when the flags create a file.
mode_t modeArgument(int flags, va_list arguments) {
    // O_TMPFILE includes the O_DIRECTORY bit, so the whole mask must match and a plain O_DIRECTORY
    // open takes no mode; reading va_arg only in these cases keeps it from reading an argument the
    // caller never passed.
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
        return static_cast<mode_t>(va_arg(arguments, int));
    }
    return 0;
}

// Follows operator new's rule: on each failure the installed new handler runs and the allocation
// is retried, and with no handler std::bad_alloc is thrown. A zero size asks glibc for 1 byte so
// operator new of 0 bytes still gets a block.
void* allocateOrThrow(std::size_t size) {
    for (;;) {
        if (void* block = __libc_malloc(size != 0 ? size : 1)) {
            poisonFresh(block, size);
            return block;
        }
        std::new_handler handler = std::get_new_handler();
        if (handler == nullptr) throw std::bad_alloc();
        handler();
    }
}

void* allocateOrNull(std::size_t size) noexcept {
    // Any exception, including one thrown by a new handler, becomes a null result for the nothrow
    // forms.
    try {
        return allocateOrThrow(size);
    } catch (...) {
        return nullptr;
    }
}

void release(void* block) noexcept {
    // Null is not counted, since deleting it does nothing; the block is counted as OperatorDelete,
    // not Free, because it goes to __libc_free directly.
    if (block != nullptr) note(GuardedCall::OperatorDelete);
    __libc_free(block);
}
} // namespace

namespace host::realtime_watch {
// One ThreadState per thread, so a tally holds only the calling thread's calls; realtime_guard's
// reset and tally clear and read this one.
__thread ThreadState state;

bool interposing() noexcept {
    // Only when the program's malloc is the one every library finds first.
    return ::dlsym(RTLD_DEFAULT, "malloc") == reinterpret_cast<void*>(&::malloc);
}
} // namespace host::realtime_watch

namespace host::realtime_guard {
// Interposition replaces the program's own calls as well as the modules', so this is a constant
// true.
bool watchesProgram() { return true; }
} // namespace host::realtime_guard

// ---- heap ----
MODHOST_INTERPOSED void* malloc(std::size_t size) noexcept {
    // Noted before forwarding, so a failed allocation is counted too.
    note(GuardedCall::Malloc);
    void* block = __libc_malloc(size);
    poisonFresh(block, size);
    return block;
}

MODHOST_INTERPOSED void* calloc(std::size_t count, std::size_t size) noexcept {
    note(GuardedCall::Calloc);
    // Left unfilled: calloc's block has to come back zeroed.
    return __libc_calloc(count, size);
}

MODHOST_INTERPOSED void* realloc(void* block, std::size_t size) noexcept {
    note(GuardedCall::Realloc);
    // Resizing an existing block goes straight to glibc and fills nothing; only a null block,
    // which makes realloc act as malloc, gets a filled fresh block, still counted as Realloc.
    if (block != nullptr) return __libc_realloc(block, size);
    void* fresh = __libc_malloc(size);
    poisonFresh(fresh, size);
    return fresh;
}

MODHOST_INTERPOSED void free(void* block) noexcept {
    // free of null does nothing, so it is not counted.
    if (block != nullptr) note(GuardedCall::Free);
    __libc_free(block);
}

namespace {
// Shared by all three aligned forms, so each fills its fresh block the same way.
void* alignedFresh(std::size_t alignment, std::size_t size) noexcept {
    void* block = __libc_memalign(alignment, size);
    poisonFresh(block, size);
    return block;
}
} // namespace

MODHOST_INTERPOSED void* memalign(std::size_t alignment, std::size_t size) noexcept {
    note(GuardedCall::AlignedAlloc);
    return alignedFresh(alignment, size);
}

MODHOST_INTERPOSED void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept {
    note(GuardedCall::AlignedAlloc);
    return alignedFresh(alignment, size);
}

MODHOST_INTERPOSED int posix_memalign(void** result, std::size_t alignment, std::size_t size) noexcept {
    note(GuardedCall::AlignedAlloc);
    // Alignment must be a power of two and at least pointer size: 24 fails because 24 & 23 is 16,
    // and 4 fails on a 64-bit build. *result is written only on success.
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return EINVAL;
    void* block = alignedFresh(alignment, size);
    if (block == nullptr) return ENOMEM;
    *result = block;
    return 0;
}

// ---- locks ----
MODHOST_INTERPOSED int pthread_mutex_lock(pthread_mutex_t* mutex) noexcept {
    note(GuardedCall::MutexLock);
    // The slot was filled by the constructor; the lookUp here covers a call that arrives before it
    // ran.
    return lookUp(next.mutexLock, "pthread_mutex_lock")(mutex);
}

MODHOST_INTERPOSED int pthread_mutex_trylock(pthread_mutex_t* mutex) noexcept {
    note(GuardedCall::MutexLock);
    return lookUp(next.mutexTrylock, "pthread_mutex_trylock")(mutex);
}

// ---- waits ----
MODHOST_INTERPOSED int pthread_cond_wait(pthread_cond_t* condition, pthread_mutex_t* mutex) {
    note(GuardedCall::Wait);
    return lookUpCurrent(next.condWait, "pthread_cond_wait")(condition, mutex);
}

MODHOST_INTERPOSED int pthread_cond_timedwait(pthread_cond_t* condition, pthread_mutex_t* mutex,
                                              const timespec* until) {
    note(GuardedCall::Wait);
    return lookUpCurrent(next.condTimedwait, "pthread_cond_timedwait")(condition, mutex, until);
}

MODHOST_INTERPOSED int pthread_cond_clockwait(pthread_cond_t* condition, pthread_mutex_t* mutex, clockid_t clock,
                                              const timespec* until) {
    note(GuardedCall::Wait);
    return lookUp(next.condClockwait, "pthread_cond_clockwait")(condition, mutex, clock, until);
}

MODHOST_INTERPOSED int sem_wait(sem_t* semaphore) {
    note(GuardedCall::Wait);
    return lookUp(next.semWait, "sem_wait")(semaphore);
}

MODHOST_INTERPOSED int sem_timedwait(sem_t* semaphore, const timespec* until) {
    note(GuardedCall::Wait);
    return lookUp(next.semTimedwait, "sem_timedwait")(semaphore, until);
}

// ---- sleeps ----
MODHOST_INTERPOSED int nanosleep(const timespec* duration, timespec* left) {
    note(GuardedCall::Sleep);
    return lookUp(next.nanosleep, "nanosleep")(duration, left);
}

MODHOST_INTERPOSED int clock_nanosleep(clockid_t clock, int flags, const timespec* until, timespec* left) {
    note(GuardedCall::Sleep);
    return lookUp(next.clockNanosleep, "clock_nanosleep")(clock, flags, until, left);
}

MODHOST_INTERPOSED int usleep(useconds_t microseconds) {
    note(GuardedCall::Sleep);
    return lookUp(next.usleep, "usleep")(microseconds);
}

MODHOST_INTERPOSED unsigned sleep(unsigned seconds) {
    note(GuardedCall::Sleep);
    return lookUp(next.sleep, "sleep")(seconds);
}

// ---- threads ----
MODHOST_INTERPOSED int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, ThreadStartFunction start,
                                      void* argument) {
    // Noted before forwarding, so an attempt to start a thread counts even when creation fails.
    note(GuardedCall::ThreadStart);
    return lookUp(next.create, "pthread_create")(thread, attributes, start, argument);
}

// ---- files ----
MODHOST_INTERPOSED FILE* fopen(const char* path, const char* mode) {
    note(GuardedCall::FileOpen);
    return lookUp(next.fopen, "fopen")(path, mode);
}

MODHOST_INTERPOSED FILE* fopen64(const char* path, const char* mode) {
    note(GuardedCall::FileOpen);
    return lookUp(next.fopen64, "fopen64")(path, mode);
}

MODHOST_INTERPOSED int open(const char* path, int flags, ...) {
    note(GuardedCall::FileOpen);
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeArgument(flags, arguments);
    va_end(arguments);
    // The mode is always passed on; for flags that create nothing it is 0, and open reads it only
    // when the flags call for it.
    return lookUp(next.open, "open")(path, flags, mode);
}

MODHOST_INTERPOSED int open64(const char* path, int flags, ...) {
    note(GuardedCall::FileOpen);
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeArgument(flags, arguments);
    va_end(arguments);
    return lookUp(next.open64, "open64")(path, flags, mode);
}

MODHOST_INTERPOSED int openat(int folder, const char* path, int flags, ...) {
    note(GuardedCall::FileOpen);
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeArgument(flags, arguments);
    va_end(arguments);
    return lookUp(next.openat, "openat")(folder, path, flags, mode);
}

MODHOST_INTERPOSED int openat64(int folder, const char* path, int flags, ...) {
    note(GuardedCall::FileOpen);
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeArgument(flags, arguments);
    va_end(arguments);
    return lookUp(next.openat64, "openat64")(folder, path, flags, mode);
}

// ---- C++ heap ----
#define MODHOST_WEAK __attribute__((weak, visibility("default")))

MODHOST_WEAK void* operator new(std::size_t size) {
    // Counted as OperatorNew alone: allocateOrThrow calls __libc_malloc directly, so the malloc
    // wrapper does not count it again.
    note(GuardedCall::OperatorNew);
    return allocateOrThrow(size);
}
MODHOST_WEAK void* operator new[](std::size_t size) {
    note(GuardedCall::OperatorNew);
    return allocateOrThrow(size);
}
MODHOST_WEAK void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    // The nothrow forms count the same way and return null where the plain forms would throw.
    note(GuardedCall::OperatorNew);
    return allocateOrNull(size);
}
MODHOST_WEAK void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    note(GuardedCall::OperatorNew);
    return allocateOrNull(size);
}
// Every delete form, sized or nothrow, goes to release; the size argument is not used.
MODHOST_WEAK void operator delete(void* block) noexcept { release(block); }
MODHOST_WEAK void operator delete[](void* block) noexcept { release(block); }
MODHOST_WEAK void operator delete(void* block, std::size_t) noexcept { release(block); }
MODHOST_WEAK void operator delete[](void* block, std::size_t) noexcept { release(block); }
MODHOST_WEAK void operator delete(void* block, const std::nothrow_t&) noexcept { release(block); }
MODHOST_WEAK void operator delete[](void* block, const std::nothrow_t&) noexcept { release(block); }
