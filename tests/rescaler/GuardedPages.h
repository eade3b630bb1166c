// Read-write pages with an inaccessible page on either side: a kernel that reads or writes
// even one float outside the block it was given crashes the test instead of passing.
#pragma once

#include <cstddef>

class GuardedPages {
public:
    explicit GuardedPages(std::size_t floats);
    ~GuardedPages();
    GuardedPages(const GuardedPages&) = delete;
    GuardedPages& operator=(const GuardedPages&) = delete;

    bool valid() const { return usable != nullptr; }
    // `count` floats starting right after the leading guard page.
    float* atStart() { return reinterpret_cast<float*>(usable); }
    // `count` floats ending right before the trailing guard page.
    float* atEnd(int count) { return reinterpret_cast<float*>(usable + usableBytes) - count; }

private:
    unsigned char* mapping = nullptr;
    std::size_t mappingBytes = 0;
    unsigned char* usable = nullptr;
    std::size_t usableBytes = 0;
};
