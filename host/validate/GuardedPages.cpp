/*
 * Keeps a fixed table of watched buffers that a fault handler reads without locks, and turns a
 * faulting address into one line naming the buffer and the sample. GuardedFaultNote's constructor
 * copies its label, empties the table and installs the platform's handler. watch fills the next
 * slot and only then publishes the raised count with a release store, so describeGuardedFault,
 * which loads the count with acquire, reads filled slots only. The destructor removes the handler
 * before emptying the table, and all text goes into the caller's buffer without allocating.
 */
#include "GuardedPages.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>

namespace host {
namespace {
// Labels are cut to 159 bytes, keeping room for the terminating zero.
constexpr std::size_t kLabelBytes = 160;

// The readable samples of one buffer, as the address range [start, end).
struct WatchedBuffer {
    std::uintptr_t start = 0;
    std::uintptr_t end = 0;
    char label[kLabelBytes] = {};
};

// Read by the fault handler: filled before a count that covers it is published.
WatchedBuffer watched[GuardedFaultNote::kMaxWatched];
// Slots at or past this count may hold an earlier note's buffers and are never read.
std::atomic<int> watchedCount{0};
// The constructor's `what`, which begins every line.
char noteWhat[kLabelBytes] = {};

// Appends to a fixed buffer, as a signal handler may.
struct LineWriter {
    char* text;
    std::size_t capacity;
    // Writing stops one byte short of capacity, and no terminating zero is added, so callers use
    // length.
    std::size_t length = 0;
    void put(const char* part) noexcept {
        while (*part != '\0' && length + 1 < capacity) text[length++] = *part++;
    }
    // Digits are gathered lowest first and copied back reversed; 24 places hold the 20 digits of
    // the largest magnitude. Negating through unsigned arithmetic keeps the most negative value
    // from overflowing: -42 gives digits '2', '4' and writes "-42".
    void put(long long number) noexcept {
        char digits[24];
        int count = 0;
        const bool negative = number < 0;
        unsigned long long magnitude =
            negative ? 0ull - static_cast<unsigned long long>(number) : static_cast<unsigned long long>(number);
        do {
            digits[count++] = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        if (negative) put("-");
        while (count > 0 && length + 1 < capacity) text[length++] = digits[--count];
    }
};

void copyLabel(char (&into)[kLabelBytes], const std::string& from) {
    const std::size_t bytes = std::min(from.size(), kLabelBytes - 1);
    std::memcpy(into, from.data(), bytes);
    into[bytes] = '\0';
}
} // namespace

// Matches the address against the page below each buffer's start and the page from its end; the
// first buffer that matches names the fault.
std::size_t describeGuardedFault(const void* address, FaultAccess access, char* text, std::size_t capacity) noexcept {
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    const std::uintptr_t page = pageBytes();
    const int count = watchedCount.load(std::memory_order_acquire);
    for (int i = 0; i < count; ++i) {
        const WatchedBuffer& buffer = watched[i];
        const bool before = at < buffer.start && at >= buffer.start - page;
        const bool after = at >= buffer.end && at < buffer.end + page;
        if (!before && !after) continue;
        const long long bytesFromStart = before ? -static_cast<long long>(buffer.start - at)
                                                : static_cast<long long>(at - buffer.start);
        // Rounds away from zero, so any byte of the float before the start is sample -1: two bytes
        // before gives -((2 + 3) / 4) = -1. After the end, 261 bytes from the start of a 64-sample
        // block is sample 65.
        const long long sample = bytesFromStart < 0 ? -((-bytesFromStart + 3) / 4) : bytesFromStart / 4;
        LineWriter line{text, capacity};
        line.put(noteWhat);
        line.put(access == FaultAccess::Read ? ": the module read sample " : access == FaultAccess::Write
                                                                                   ? ": the module wrote sample "
                                                                                   : ": the module touched sample ");
        line.put(sample);
        line.put(" of ");
        line.put(buffer.label);
        line.put(before ? ", before the start of its " : ", past the end of its ");
        // The block's length in samples, from its byte range.
        line.put(static_cast<long long>((buffer.end - buffer.start) / sizeof(float)));
        line.put("-sample block, where the page cannot be read\n");
        return line.length;
    }
    // Zero tells the platform's handler to write nothing.
    return 0;
}

GuardedFaultNote::GuardedFaultNote(const std::string& what) {
    copyLabel(noteWhat, what);
    // Emptied before the handler goes in, so no earlier note's buffers are reported.
    watchedCount.store(0, std::memory_order_release);
    installGuardedFaultHandler();
}

GuardedFaultNote::~GuardedFaultNote() {
    // The handler goes first, so no fault reads the table while it is emptied.
    removeGuardedFaultHandler();
    watchedCount.store(0, std::memory_order_release);
}

void GuardedFaultNote::watch(const GuardedSamples& buffer, const std::string& label) {
    const int at = watchedCount.load(std::memory_order_relaxed);
    // Buffers beyond kMaxWatched are not watched, and nothing says so.
    if (at >= kMaxWatched) return;
    WatchedBuffer& entry = watched[at];
    entry.start = reinterpret_cast<std::uintptr_t>(buffer.samples().data());
    entry.end = entry.start + buffer.samples().size_bytes();
    copyLabel(entry.label, label);
    // Published after the slot is complete, for the handler's acquire load.
    watchedCount.store(at + 1, std::memory_order_release);
}

} // namespace host
