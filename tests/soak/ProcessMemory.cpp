#include "ProcessMemory.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SOAK_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define SOAK_ADDRESS_SANITIZER 1
#endif

namespace {
// The heap walk and the sanitizer's counter count only what the program holds.
constexpr std::size_t kExactCounterNoise = 16 * 1024;
// glibc counts the blocks its per-thread cache keeps for reuse as in use: up to 7 blocks of
// each size up to 1 KiB.
constexpr std::size_t kThreadCacheNoise = 256 * 1024;
} // namespace

#if defined(_WIN32)

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
// windows.h first: psapi.h needs its types.
#include <malloc.h>
#include <psapi.h>

namespace soak {

namespace {
// Committed private memory, region by region: what private bytes counts, for systems that do
// not report it (Wine reports 0).
std::size_t committedPrivateBytes() {
    std::size_t total = 0;
    MEMORY_BASIC_INFORMATION region{};
    for (auto* address = static_cast<const char*>(nullptr);
         VirtualQuery(address, &region, sizeof region) == sizeof region;
         address = static_cast<const char*>(region.BaseAddress) + region.RegionSize) {
        if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE) total += region.RegionSize;
        if (region.RegionSize == 0) break;
    }
    return total;
}
} // namespace

ProcessMemory measureProcessMemory() {
    ProcessMemory memory;
    _HEAPINFO entry{};
    while (_heapwalk(&entry) == _HEAPOK) {
        if (entry._useflag == _USEDENTRY) memory.heapInUse += entry._size;
    }
    PROCESS_MEMORY_COUNTERS_EX counters{};
    counters.cb = sizeof counters;
    const bool reported =
        GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                             sizeof counters) != 0 &&
        counters.PrivateUsage != 0;
    memory.resident = reported ? counters.PrivateUsage : committedPrivateBytes();
    return memory;
}

std::size_t heapCounterNoise() { return kExactCounterNoise; }

} // namespace soak

#else

#include <malloc.h>
#include <unistd.h>

#include <fstream>

#if defined(SOAK_ADDRESS_SANITIZER)
// The sanitizer runtime's count of bytes held (GCC ships no header for it).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace soak {

ProcessMemory measureProcessMemory() {
    ProcessMemory memory;
#if defined(SOAK_ADDRESS_SANITIZER)
    memory.heapInUse = __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    memory.heapInUse = info.uordblks + info.hblkhd;
    // statm: total and resident size, in pages.
    std::ifstream statm("/proc/self/statm");
    std::size_t totalPages = 0;
    std::size_t residentPages = 0;
    if (statm >> totalPages >> residentPages) {
        memory.resident = residentPages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    }
#endif
    return memory;
}

std::size_t heapCounterNoise() {
#if defined(SOAK_ADDRESS_SANITIZER)
    return kExactCounterNoise;
#else
    return kThreadCacheNoise;
#endif
}

} // namespace soak

#endif
