/*
 * Measures the same three quantities on Windows. Memory is the committed private memory, found by
 * walking the address space with VirtualQuery. Handles are counted in ntdll's system-wide handle
 * table, falling back to GetProcessHandleCount when that query fails. Threads are counted in a
 * Toolhelp snapshot. Each helper returns -1 when its system call fails, and that field then stays
 * unknown.
 */
#include <windows.h>
#include <tlhelp32.h>

#include <algorithm>
#include <vector>

#include "ProcessUsage.h"

namespace host {
namespace {
// Private memory committed anywhere in the address space: every heap's blocks, large ones
// included, whichever C runtime made them.
std::int64_t committedPrivateBytes() {
    std::int64_t total = 0;
    const char* at = nullptr;
    MEMORY_BASIC_INFORMATION region{};
    // The walk starts at address 0 and ends when VirtualQuery returns less than a full structure,
    // which happens past the highest address it can describe.
    while (::VirtualQuery(at, &region, sizeof region) == sizeof region) {
        if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE)
            total += static_cast<std::int64_t>(region.RegionSize);
        const char* next = static_cast<const char*>(region.BaseAddress) + region.RegionSize;
        // Stops the walk if the next address does not move forward, so wraparound or a zero-sized
        // region cannot loop forever.
        if (next <= at) break;
        at = next;
    }
    return total;
}

// ntdll's table of every handle in the system (SystemExtendedHandleInformation), as Windows and
// Wine lay it out.
struct HandleEntry {
    void* object;
    ULONG_PTR processId;
    ULONG_PTR handle;
    ULONG grantedAccess;
    USHORT creatorBackTraceIndex;
    USHORT objectTypeIndex;
    ULONG attributes;
    ULONG reserved;
};
struct HandleTable {
    ULONG_PTR count;
    ULONG_PTR reserved;
    HandleEntry entries[1];
};
constexpr ULONG kExtendedHandleInformation = 64;
constexpr LONG kLengthMismatch = static_cast<LONG>(0xC0000004);
using QuerySystemInformation = LONG(WINAPI*)(ULONG, void*, ULONG, ULONG*);

// This process's handles, counted in the system's table: Wine answers GetProcessHandleCount
// with 0 whatever the process holds.
int handlesInTable() {
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    const auto query = ntdll == nullptr ? nullptr
                                        : reinterpret_cast<QuerySystemInformation>(reinterpret_cast<void*>(
                                              ::GetProcAddress(ntdll, "NtQuerySystemInformation")));
    if (query == nullptr) return -1;
    // 16384 ULONG_PTR entries, which is 128 KiB where pointers are 8 bytes.
    std::vector<ULONG_PTR> table(1 << 14); // ULONG_PTRs keep the entries aligned
    for (;;) {
        ULONG needed = 0;
        const auto bytes = static_cast<ULONG>(table.size() * sizeof(ULONG_PTR));
        const LONG status = query(kExtendedHandleInformation, table.data(), bytes, &needed);
        // On a length mismatch the buffer grows to the larger of double its size or the reported
        // need plus 1024 spare entries, because handles may be opened between calls. For example,
        // with 16384 entries and needed = 400000 bytes on 64 bits, it grows to max(32768, 50000 +
        // 1024) = 51024. Once the buffer reaches 2^26 entries, a mismatch falls through to the -1
        // return.
        if (status == kLengthMismatch && table.size() < (std::size_t{1} << 26)) {
            table.resize(std::max<std::size_t>(table.size() * 2, needed / sizeof(ULONG_PTR) + 1024));
            continue;
        }
        if (status != 0) return -1;
        break;
    }
    // The buffer begins with the count, and the entries follow it.
    const auto* handles = reinterpret_cast<const HandleTable*>(table.data());
    const ULONG_PTR self = ::GetCurrentProcessId();
    int count = 0;
    for (ULONG_PTR i = 0; i < handles->count; ++i) {
        if (handles->entries[i].processId == self) ++count;
    }
    return count;
}
} // namespace

const char* const kMemoryMeasured = "the private memory committed";
const char* const kHandlesMeasured = "open handles";

ProcessUsage processUsage() {
    ProcessUsage usage;
    usage.memoryBytes = committedPrivateBytes();
    usage.handles = handlesInTable();
    DWORD handles = 0;
    // The fallback runs only when the table could not be read, and an answer of 0 still leaves -1.
    if (usage.handles < 0 && ::GetProcessHandleCount(::GetCurrentProcess(), &handles) && handles > 0)
        usage.handles = static_cast<int>(handles);
    usage.threads = threadsInProcess();
    return usage;
}

int threadsInProcess() {
    // A thread snapshot lists every thread in the system whatever process id is passed, so the
    // loop filters on the owner.
    const HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return -1;
    const DWORD self = ::GetCurrentProcessId();
    int count = 0;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Thread32First(snapshot, &entry); more; more = ::Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID == self) ++count;
        // Sets the size field again before each Thread32Next.
        entry.dwSize = sizeof entry;
    }
    ::CloseHandle(snapshot);
    return count;
}

} // namespace host
