#include <windows.h>

#include "LibraryResidence.h"
#include "ProcessUsage.h"

namespace host {
namespace {
// Private memory committed anywhere in the address space: every heap's blocks, large ones
// included, whichever C runtime made them.
std::int64_t committedPrivateBytes() {
    std::int64_t total = 0;
    const char* at = nullptr;
    MEMORY_BASIC_INFORMATION region{};
    while (::VirtualQuery(at, &region, sizeof region) == sizeof region) {
        if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE)
            total += static_cast<std::int64_t>(region.RegionSize);
        const char* next = static_cast<const char*>(region.BaseAddress) + region.RegionSize;
        if (next <= at) break;
        at = next;
    }
    return total;
}
} // namespace

const char* const kMemoryMeasured = "the private memory committed";
const char* const kHandlesMeasured = "open handles";

ProcessUsage processUsage() {
    ProcessUsage usage;
    usage.memoryBytes = committedPrivateBytes();
    DWORD handles = 0;
    if (::GetProcessHandleCount(::GetCurrentProcess(), &handles)) usage.handles = static_cast<int>(handles);
    usage.threads = threadsInProcess();
    return usage;
}

} // namespace host
