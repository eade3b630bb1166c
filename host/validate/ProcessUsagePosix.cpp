/*
 * Measures how much heap, how many file descriptors and how many threads this process holds on a
 * POSIX system. Memory comes from a sanitizer's allocator when one is linked in, and otherwise
 * from mallinfo2. Descriptors and threads are counted as entries under /proc/self, and each count
 * is -1 when its folder cannot be opened.
 */
#include <dirent.h>
#include <malloc.h>

#include <cstddef>

#include "ProcessUsage.h"

// A sanitizer's allocator keeps the heap itself, which the C library's numbers then miss.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));

namespace host {
namespace {
int entriesIn(const char* folder) {
    DIR* entries = ::opendir(folder);
    if (entries == nullptr) return -1;
    int count = 0;
    while (const dirent* entry = ::readdir(entries)) {
        // Skips "." and ".." along with any other name starting with a dot, so each remaining
        // entry is one descriptor or one thread.
        if (entry->d_name[0] != '.') ++count;
    }
    ::closedir(entries);
    return count;
}
} // namespace

int threadsInProcess() { return entriesIn("/proc/self/task"); }

const char* const kMemoryMeasured = "the heap in use";
const char* const kHandlesMeasured = "open file descriptors";

ProcessUsage processUsage() {
    ProcessUsage usage;
    // The weak declaration leaves this address null when no sanitizer runtime is linked in.
    if (&__sanitizer_get_current_allocated_bytes != nullptr) {
        usage.memoryBytes = static_cast<std::int64_t>(__sanitizer_get_current_allocated_bytes());
    } else {
        const struct mallinfo2 heap = ::mallinfo2();
        // uordblks is the bytes in use in the arena and hblkhd is the bytes in mmapped blocks, so
        // large allocations count too.
        usage.memoryBytes = static_cast<std::int64_t>(heap.uordblks + heap.hblkhd);
    }
    usage.handles = entriesIn("/proc/self/fd");
    usage.threads = threadsInProcess();
    return usage;
}

} // namespace host
