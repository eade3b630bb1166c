/*
 * Maps the usable bytes, rounded up to whole pages, with one more page before and after, all of it
 * inaccessible at first, then opens only the middle pages for reading and writing. A failure at
 * any step returns early with usable still null, so valid() is false. The destructor releases the
 * whole mapping whenever one was made.
 */
#include "GuardedPages.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {
std::size_t pageSize() {
#if defined(_WIN32)
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwPageSize;
#else
    return static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
#endif
}
} // namespace

GuardedPages::GuardedPages(std::size_t floats) {
    const std::size_t page = pageSize();
    // Rounds up to whole pages: with 4096-byte pages, 4096 floats need 16384 bytes, exactly 4
    // pages, and 10 floats still take one page.
    usableBytes = (floats * sizeof(float) + page - 1) / page * page;
    mappingBytes = usableBytes + 2 * page;
#if defined(_WIN32)
    void* base = VirtualAlloc(nullptr, mappingBytes, MEM_RESERVE | MEM_COMMIT, PAGE_NOACCESS);
    if (base == nullptr) return;
    mapping = static_cast<unsigned char*>(base);
    DWORD previous = 0;
    if (!VirtualProtect(mapping + page, usableBytes, PAGE_READWRITE, &previous)) return;
#else
    void* base = mmap(nullptr, mappingBytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) return;
    mapping = static_cast<unsigned char*>(base);
    if (mprotect(mapping + page, usableBytes, PROT_READ | PROT_WRITE) != 0) return;
#endif
    usable = mapping + page;
}

GuardedPages::~GuardedPages() {
    if (mapping == nullptr) return;
#if defined(_WIN32)
    VirtualFree(mapping, 0, MEM_RELEASE);
#else
    munmap(mapping, mappingBytes);
#endif
}
