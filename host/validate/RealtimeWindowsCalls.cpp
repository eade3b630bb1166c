// The real-time guard on Windows: counting stand-ins for the heap, lock, wait, sleep, file and
// thread functions a module DLL imports from the C runtime (msvcrt.dll) and KERNEL32.dll,
// patched into every library the program loads (SharedLibrary's load watcher). Each notes the
// call and forwards to the function the library imported; the allocating ones fill fresh
// blocks while a HeapPoison lives. Only the library's own imports are
// seen: what the C runtime does inside, or code linked statically into the library that never
// reaches an import (an uncontended lock of a static threads library), is not.
#include <windows.h>

#include <fcntl.h>
#include <malloc.h>
#include <process.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "RealtimeImportPatch.h"
#include "RealtimeWatch.h"
#include "host/loader/SharedLibrary.h"

namespace {
using host::GuardedCall;
using host::realtime_watch::ImportHook;
using host::realtime_watch::note;
using host::realtime_watch::poisonFresh;

// Casts a saved import address back to the exact type of the declaration it replaces. Each counted
// function therefore calls what the library imported with the same signature and calling
// convention.
template <class Function>
Function real(void* original) {
    return reinterpret_cast<Function>(original);
}

// The functions the first patched library imported, one for each stand-in.
struct Originals {
    // Each slot is filled through the pointer its kHooks entry carries and is read only by its own
    // counted function.
    void* malloc;
    void* calloc;
    void* recalloc;
    void* realloc;
    void* free;
    void* alignedMalloc;
    void* alignedRealloc;
    void* alignedFree;
    void* heapAlloc;
    void* heapReAlloc;
    void* heapFree;
    void* enterCriticalSection;
    void* tryEnterCriticalSection;
    void* acquireSrwLockExclusive;
    void* acquireSrwLockShared;
    void* waitForSingleObject;
    void* waitForSingleObjectEx;
    void* waitForMultipleObjects;
    void* waitForMultipleObjectsEx;
    void* sleepConditionVariableCs;
    void* sleepConditionVariableSrw;
    void* sleep;
    void* sleepEx;
    void* fopen;
    void* wfopen;
    void* fopenS;
    void* wfopenS;
    void* open;
    void* wopen;
    void* createFileA;
    void* createFileW;
    void* createThread;
    void* beginThread;
    void* beginThreadEx;
};
// Value-initialised, so every slot starts null. A single set is shared by all threads and all
// patched libraries.
Originals originals{};

// ---- C runtime heap ----
void* __cdecl countedMalloc(std::size_t size) {
    note(GuardedCall::Malloc);
    void* block = real<decltype(&::malloc)>(originals.malloc)(size);
    poisonFresh(block, size);
    return block;
}
// Not filled: calloc promises zeroed memory, and the pattern would break that promise.
void* __cdecl countedCalloc(std::size_t count, std::size_t size) {
    note(GuardedCall::Calloc);
    return real<decltype(&::calloc)>(originals.calloc)(count, size);
}
// _recalloc is counted in the Calloc bucket and, like calloc, is never filled, because it zeroes
// what it adds.
void* __cdecl countedRecalloc(void* block, std::size_t count, std::size_t size) {
    note(GuardedCall::Calloc);
    return real<decltype(&::_recalloc)>(originals.recalloc)(block, count, size);
}
// Only realloc(nullptr, n) returns a block with no contents yet. For any other block the old data
// survives the move, and filling it would destroy that data.
void* __cdecl countedRealloc(void* block, std::size_t size) {
    note(GuardedCall::Realloc);
    void* moved = real<decltype(&::realloc)>(originals.realloc)(block, size);
    if (block == nullptr) poisonFresh(moved, size);
    return moved;
}
// free(nullptr) does nothing by the C standard, so it is not counted. It is still forwarded,
// keeping the call unchanged for the library.
void __cdecl countedFree(void* block) {
    if (block != nullptr) note(GuardedCall::Free);
    real<decltype(&::free)>(originals.free)(block);
}
// Counted as AlignedAlloc and filled like malloc. Blocks from here must be released through
// countedAlignedFree rather than countedFree.
void* __cdecl countedAlignedMalloc(std::size_t size, std::size_t alignment) {
    note(GuardedCall::AlignedAlloc);
    void* block = real<decltype(&::_aligned_malloc)>(originals.alignedMalloc)(size, alignment);
    poisonFresh(block, size);
    return block;
}
// Follows the same rule as countedRealloc: only a null block gets the fresh-block fill.
void* __cdecl countedAlignedRealloc(void* block, std::size_t size, std::size_t alignment) {
    note(GuardedCall::AlignedAlloc);
    void* moved = real<decltype(&::_aligned_realloc)>(originals.alignedRealloc)(block, size, alignment);
    if (block == nullptr) poisonFresh(moved, size);
    return moved;
}
// Shares the Free bucket with free. A null block is forwarded without being counted.
void __cdecl countedAlignedFree(void* block) {
    if (block != nullptr) note(GuardedCall::Free);
    real<decltype(&::_aligned_free)>(originals.alignedFree)(block);
}

// ---- system heap ----
LPVOID WINAPI countedHeapAlloc(HANDLE heap, DWORD flags, SIZE_T size) {
    note(GuardedCall::SystemHeap);
    void* block = real<decltype(&::HeapAlloc)>(originals.heapAlloc)(heap, flags, size);
    if ((flags & HEAP_ZERO_MEMORY) == 0) poisonFresh(block, size);
    return block;
}
// Counted but never filled: the block already holds the caller's data, whether or not it moves.
LPVOID WINAPI countedHeapReAlloc(HANDLE heap, DWORD flags, LPVOID block, SIZE_T size) {
    note(GuardedCall::SystemHeap);
    return real<decltype(&::HeapReAlloc)>(originals.heapReAlloc)(heap, flags, block, size);
}
// A null block is not counted. The call is still forwarded so the library gets the system's own
// return value.
BOOL WINAPI countedHeapFree(HANDLE heap, DWORD flags, LPVOID block) {
    if (block != nullptr) note(GuardedCall::SystemHeap);
    return real<decltype(&::HeapFree)>(originals.heapFree)(heap, flags, block);
}

// ---- locks and waits ----
void WINAPI countedEnterCriticalSection(LPCRITICAL_SECTION section) {
    note(GuardedCall::MutexLock);
    real<decltype(&::EnterCriticalSection)>(originals.enterCriticalSection)(section);
}
// Counts even when the call returns without the lock, because the note comes before the attempt.
BOOL WINAPI countedTryEnterCriticalSection(LPCRITICAL_SECTION section) {
    note(GuardedCall::MutexLock);
    return real<decltype(&::TryEnterCriticalSection)>(originals.tryEnterCriticalSection)(section);
}
// Exclusive and shared SRW acquisitions both go into MutexLock, alongside critical sections.
void WINAPI countedAcquireSrwLockExclusive(PSRWLOCK lock) {
    note(GuardedCall::MutexLock);
    real<decltype(&::AcquireSRWLockExclusive)>(originals.acquireSrwLockExclusive)(lock);
}
void WINAPI countedAcquireSrwLockShared(PSRWLOCK lock) {
    note(GuardedCall::MutexLock);
    real<decltype(&::AcquireSRWLockShared)>(originals.acquireSrwLockShared)(lock);
}
// Every wait is counted, whatever its timeout, including a zero timeout that only polls the
// object.
DWORD WINAPI countedWaitForSingleObject(HANDLE object, DWORD milliseconds) {
    note(GuardedCall::Wait);
    return real<decltype(&::WaitForSingleObject)>(originals.waitForSingleObject)(object, milliseconds);
}
DWORD WINAPI countedWaitForSingleObjectEx(HANDLE object, DWORD milliseconds, BOOL alertable) {
    note(GuardedCall::Wait);
    return real<decltype(&::WaitForSingleObjectEx)>(originals.waitForSingleObjectEx)(object, milliseconds, alertable);
}
DWORD WINAPI countedWaitForMultipleObjects(DWORD count, const HANDLE* objects, BOOL all, DWORD milliseconds) {
    note(GuardedCall::Wait);
    return real<decltype(&::WaitForMultipleObjects)>(originals.waitForMultipleObjects)(count, objects, all,
                                                                                        milliseconds);
}
// The alertable and multi-object forms all land in the same Wait bucket as the single-object wait.
DWORD WINAPI countedWaitForMultipleObjectsEx(DWORD count, const HANDLE* objects, BOOL all, DWORD milliseconds,
                                             BOOL alertable) {
    note(GuardedCall::Wait);
    return real<decltype(&::WaitForMultipleObjectsEx)>(originals.waitForMultipleObjectsEx)(count, objects, all,
                                                                                            milliseconds, alertable);
}
// Condition-variable sleeps are counted as Wait, not Sleep. The critical section or SRW lock they
// release and take back is not counted a second time here.
BOOL WINAPI countedSleepConditionVariableCs(PCONDITION_VARIABLE condition, PCRITICAL_SECTION section,
                                            DWORD milliseconds) {
    note(GuardedCall::Wait);
    return real<decltype(&::SleepConditionVariableCS)>(originals.sleepConditionVariableCs)(condition, section,
                                                                                            milliseconds);
}
BOOL WINAPI countedSleepConditionVariableSrw(PCONDITION_VARIABLE condition, PSRWLOCK lock, DWORD milliseconds,
                                             ULONG flags) {
    note(GuardedCall::Wait);
    return real<decltype(&::SleepConditionVariableSRW)>(originals.sleepConditionVariableSrw)(condition, lock,
                                                                                              milliseconds, flags);
}

// ---- sleeps ----
void WINAPI countedSleep(DWORD milliseconds) {
    note(GuardedCall::Sleep);
    real<decltype(&::Sleep)>(originals.sleep)(milliseconds);
}
DWORD WINAPI countedSleepEx(DWORD milliseconds, BOOL alertable) {
    note(GuardedCall::Sleep);
    return real<decltype(&::SleepEx)>(originals.sleepEx)(milliseconds, alertable);
}

// ---- files ----
FILE* __cdecl countedFopen(const char* path, const char* mode) {
    note(GuardedCall::FileOpen);
    return real<decltype(&::fopen)>(originals.fopen)(path, mode);
}
FILE* __cdecl countedWfopen(const wchar_t* path, const wchar_t* mode) {
    note(GuardedCall::FileOpen);
    return real<decltype(&::_wfopen)>(originals.wfopen)(path, mode);
}
errno_t __cdecl countedFopenS(FILE** file, const char* path, const char* mode) {
    note(GuardedCall::FileOpen);
    return real<decltype(&::fopen_s)>(originals.fopenS)(file, path, mode);
}
errno_t __cdecl countedWfopenS(FILE** file, const wchar_t* path, const wchar_t* mode) {
    note(GuardedCall::FileOpen);
    return real<decltype(&::_wfopen_s)>(originals.wfopenS)(file, path, mode);
}
// The permission argument exists only when the flags create a file.
int __cdecl countedOpen(const char* path, int flags, ...) {
    // The note comes before the variable arguments are read, so the count does not depend on the
    // flags.
    note(GuardedCall::FileOpen);
    va_list arguments;
    va_start(arguments, flags);
    // The variadic argument is read only when _O_CREAT is set, since reading one that was not
    // passed is undefined. Without that flag 0 is passed on.
    const int permission = (flags & _O_CREAT) != 0 ? va_arg(arguments, int) : 0;
    va_end(arguments);
    // The real _open is variadic too, so the permission travels on as an ordinary third argument.
    return real<decltype(&::_open)>(originals.open)(path, flags, permission);
}
// Handles wide-character paths exactly as countedOpen handles narrow ones.
int __cdecl countedWopen(const wchar_t* path, int flags, ...) {
    note(GuardedCall::FileOpen);
    va_list arguments;
    va_start(arguments, flags);
    const int permission = (flags & _O_CREAT) != 0 ? va_arg(arguments, int) : 0;
    va_end(arguments);
    return real<decltype(&::_wopen)>(originals.wopen)(path, flags, permission);
}
// Counted whatever the disposition, so opening an existing file and creating a new one count the
// same.
HANDLE WINAPI countedCreateFileA(LPCSTR path, DWORD access, DWORD sharing, LPSECURITY_ATTRIBUTES security,
                                 DWORD disposition, DWORD flags, HANDLE templateFile) {
    note(GuardedCall::FileOpen);
    return real<decltype(&::CreateFileA)>(originals.createFileA)(path, access, sharing, security, disposition,
                                                                 flags, templateFile);
}
HANDLE WINAPI countedCreateFileW(LPCWSTR path, DWORD access, DWORD sharing, LPSECURITY_ATTRIBUTES security,
                                 DWORD disposition, DWORD flags, HANDLE templateFile) {
    note(GuardedCall::FileOpen);
    return real<decltype(&::CreateFileW)>(originals.createFileW)(path, access, sharing, security, disposition,
                                                                 flags, templateFile);
}

// ---- threads ----
HANDLE WINAPI countedCreateThread(LPSECURITY_ATTRIBUTES security, SIZE_T stackSize, LPTHREAD_START_ROUTINE start,
                                  LPVOID argument, DWORD flags, LPDWORD id) {
    // The count lands in the calling thread's state, not in the new thread's, which starts with
    // its own zeroed state.
    note(GuardedCall::ThreadStart);
    return real<decltype(&::CreateThread)>(originals.createThread)(security, stackSize, start, argument, flags, id);
}
// _beginthread and _beginthreadex are counted alongside CreateThread, so a thread start shows up
// through any of the three.
std::uintptr_t __cdecl countedBeginThread(_beginthread_proc_type start, unsigned stackSize, void* argument) {
    note(GuardedCall::ThreadStart);
    return real<decltype(&::_beginthread)>(originals.beginThread)(start, stackSize, argument);
}
std::uintptr_t __cdecl countedBeginThreadEx(void* security, unsigned stackSize, _beginthreadex_proc_type start,
                                            void* argument, unsigned flags, unsigned* id) {
    note(GuardedCall::ThreadStart);
    return real<decltype(&::_beginthreadex)>(originals.beginThreadEx)(security, stackSize, start, argument, flags, id);
}

// `Real` is the declared function's own type, so a stand-in with another signature or calling
// convention does not compile.
template <class Real>
ImportHook hook(const char* name, Real replacement, void*& original) {
    return {name, reinterpret_cast<void*>(replacement), &original};
}

// Each function named once: its declaration, its name in the import table, its stand-in.
#define MODHOST_HOOK(function, standIn, slot) hook<decltype(&::function)>(#function, &standIn, originals.slot)

// One entry for each of the 34 Originals slots. The macro's #function makes the import name the
// exact spelling of the declaration, such as _recalloc or fopen_s. Adding a function therefore
// means adding a counted function, an Originals slot and an entry here.
const ImportHook kHooks[] = {
    MODHOST_HOOK(malloc, countedMalloc, malloc),
    MODHOST_HOOK(calloc, countedCalloc, calloc),
    MODHOST_HOOK(_recalloc, countedRecalloc, recalloc),
    MODHOST_HOOK(realloc, countedRealloc, realloc),
    MODHOST_HOOK(free, countedFree, free),
    MODHOST_HOOK(_aligned_malloc, countedAlignedMalloc, alignedMalloc),
    MODHOST_HOOK(_aligned_realloc, countedAlignedRealloc, alignedRealloc),
    MODHOST_HOOK(_aligned_free, countedAlignedFree, alignedFree),
    MODHOST_HOOK(HeapAlloc, countedHeapAlloc, heapAlloc),
    MODHOST_HOOK(HeapReAlloc, countedHeapReAlloc, heapReAlloc),
    MODHOST_HOOK(HeapFree, countedHeapFree, heapFree),
    MODHOST_HOOK(EnterCriticalSection, countedEnterCriticalSection, enterCriticalSection),
    MODHOST_HOOK(TryEnterCriticalSection, countedTryEnterCriticalSection, tryEnterCriticalSection),
    MODHOST_HOOK(AcquireSRWLockExclusive, countedAcquireSrwLockExclusive, acquireSrwLockExclusive),
    MODHOST_HOOK(AcquireSRWLockShared, countedAcquireSrwLockShared, acquireSrwLockShared),
    MODHOST_HOOK(WaitForSingleObject, countedWaitForSingleObject, waitForSingleObject),
    MODHOST_HOOK(WaitForSingleObjectEx, countedWaitForSingleObjectEx, waitForSingleObjectEx),
    MODHOST_HOOK(WaitForMultipleObjects, countedWaitForMultipleObjects, waitForMultipleObjects),
    MODHOST_HOOK(WaitForMultipleObjectsEx, countedWaitForMultipleObjectsEx, waitForMultipleObjectsEx),
    MODHOST_HOOK(SleepConditionVariableCS, countedSleepConditionVariableCs, sleepConditionVariableCs),
    MODHOST_HOOK(SleepConditionVariableSRW, countedSleepConditionVariableSrw, sleepConditionVariableSrw),
    MODHOST_HOOK(Sleep, countedSleep, sleep),
    MODHOST_HOOK(SleepEx, countedSleepEx, sleepEx),
    MODHOST_HOOK(fopen, countedFopen, fopen),
    MODHOST_HOOK(_wfopen, countedWfopen, wfopen),
    MODHOST_HOOK(fopen_s, countedFopenS, fopenS),
    MODHOST_HOOK(_wfopen_s, countedWfopenS, wfopenS),
    MODHOST_HOOK(_open, countedOpen, open),
    MODHOST_HOOK(_wopen, countedWopen, wopen),
    MODHOST_HOOK(CreateFileA, countedCreateFileA, createFileA),
    MODHOST_HOOK(CreateFileW, countedCreateFileW, createFileW),
    MODHOST_HOOK(CreateThread, countedCreateThread, createThread),
    MODHOST_HOOK(_beginthread, countedBeginThread, beginThread),
    MODHOST_HOOK(_beginthreadex, countedBeginThreadEx, beginThreadEx),
};

// Receives each loaded library from the load watcher and hands it, with the whole kHooks table, to
// patchImports. It is noexcept because it runs inside the loader's path.
void patchLoadedLibrary(void* system) noexcept { host::realtime_watch::patchImports(system, kHooks); }

// Installed with the program, before any library is loaded.
const bool watchingLoads = (host::libraryLoadWatcher = &patchLoadedLibrary, true);
} // namespace

namespace host::realtime_watch {
// The definition of the thread-local declared in RealtimeWatch.h. With no initialiser, every
// thread starts with watching false and all counts at zero.
__thread ThreadState state;

// True once the namespace-scope initialiser of watchingLoads has run and installed the load
// watcher. Code that runs before that dynamic initialisation reads the zero-initialised false.
bool interposing() noexcept { return watchingLoads; }
} // namespace host::realtime_watch

namespace host::realtime_guard {
// Returns false: on this platform only the imports of loaded libraries are redirected, not the
// program's own calls.
bool watchesProgram() { return false; }
} // namespace host::realtime_guard
