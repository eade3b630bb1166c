// Fresh heap memory filled with a byte of the host's choosing, so that a module that reads
// memory it allocated and never wrote gives output that depends on the byte. The real-time
// guard's allocator stand-ins do the filling (RealtimeInterposers.cpp natively, the patched
// imports on Windows), for malloc, realloc of nothing, the aligned allocations, operator new
// and HeapAlloc; never for calloc or HEAP_ZERO_MEMORY, whose memory is written.
#pragma once

namespace host {

class HeapPoison {
public:
    // True where the guard's allocator stands in (not in sanitizer builds).
    static bool available();
    static const char* unavailableReason();

    // Every heap block made on any thread while this lives is filled with `pattern`.
    explicit HeapPoison(unsigned char pattern) noexcept;
    ~HeapPoison();
    HeapPoison(const HeapPoison&) = delete;
    HeapPoison& operator=(const HeapPoison&) = delete;
};

} // namespace host
