// Sample buffers between pages the process cannot touch, so that a module reading one sample
// before or after its block faults at once, and a note that names such a fault before the crash
// goes on as it would have. GuardedPagesPosix.cpp (mmap, PROT_NONE, SIGSEGV) and
// GuardedPagesWindows.cpp (VirtualAlloc, PAGE_NOACCESS, a vectored handler) hold the platforms.
#pragma once

#include <cstddef>
#include <span>
#include <string>

namespace host {

// Bytes in a page of this process.
std::size_t pageBytes();

class GuardedSamples {
public:
    // `samples` zeroed floats that end where a page ends, right before a page that cannot be
    // read or written; another such page lies before the page they begin in, right before
    // them when they fill whole pages (a multiple of pageBytes() / 4). Throws std::bad_alloc
    // when the system refuses.
    explicit GuardedSamples(std::size_t samples);
    ~GuardedSamples();
    GuardedSamples(const GuardedSamples&) = delete;
    GuardedSamples& operator=(const GuardedSamples&) = delete;

    std::span<float> samples() const { return {first, count}; }

private:
    void* region = nullptr; // the guard pages included
    std::size_t regionBytes = 0;
    float* first = nullptr;
    std::size_t count = 0;
};

// While one exists: a fault on the guard pages of a watched buffer writes one line on standard
// error ("<what>: the module touched sample N of <label>, ...") and the crash then takes its
// course (the handler that was there before, or the process ends); any other fault is left as it
// was. At most kMaxWatched buffers; the labels are copied, as the handler may not allocate.
class GuardedFaultNote {
public:
    static constexpr int kMaxWatched = 16;
    explicit GuardedFaultNote(const std::string& what);
    ~GuardedFaultNote();
    GuardedFaultNote(const GuardedFaultNote&) = delete;
    GuardedFaultNote& operator=(const GuardedFaultNote&) = delete;

    void watch(const GuardedSamples& buffer, const std::string& label);
};

// ---- between GuardedPages.cpp and each platform's half ----
enum class FaultAccess { Unknown, Read, Write };
// The line for a fault at `address`, written into `text` (async-signal-safe, no allocation);
// its length, or 0 when the address is on no watched buffer's guard pages.
std::size_t describeGuardedFault(const void* address, FaultAccess access, char* text, std::size_t capacity) noexcept;
// Each platform's handler, installed for as long as a GuardedFaultNote exists.
void installGuardedFaultHandler();
void removeGuardedFaultHandler();

} // namespace host
