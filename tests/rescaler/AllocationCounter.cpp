/*
 * Replaces the global throwing and nothrow forms of operator new and new[] for the whole test
 * program, so that each call adds to one atomic count before calling malloc; allocationCount reads
 * that count. The matching deletes hand memory straight back to free. A zero-byte request asks
 * malloc for one byte.
 */
#include "AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<std::size_t> allocations{0};

void* allocate(std::size_t size) {
    ++allocations;
    if (void* p = std::malloc(size != 0 ? size : 1)) return p;
    throw std::bad_alloc();
}

// The nothrow form returns whatever malloc gives, null included, instead of throwing bad_alloc.
void* allocateOrNull(std::size_t size) noexcept {
    ++allocations;
    return std::malloc(size != 0 ? size : 1);
}
} // namespace

namespace rescalertest {
std::size_t allocationCount() { return allocations.load(); }
} // namespace rescalertest

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return allocateOrNull(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return allocateOrNull(size);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
