/*
 * Windows half of the guarded buffers: VirtualAlloc reserves and commits the whole region as
 * no-access, and VirtualProtect opens the middle pages for reading and writing, with the samples
 * placed to end where those pages end. A vectored exception handler, put at the head of the chain,
 * writes the note for access violations on watched guard pages to standard error and always lets
 * the search for a handler go on.
 */
#include <windows.h>

#include <new>

#include "GuardedPages.h"

namespace host {
namespace {
// The handle from AddVectoredExceptionHandler; null while none is installed.
void* handler = nullptr;

// Names the fault when it is on a guard page and lets the search for a handler go on, to the
// one that ends the process.
LONG WINAPI noteFault(EXCEPTION_POINTERS* exception) {
    const EXCEPTION_RECORD& record = *exception->ExceptionRecord;
    // Only an access violation carries the kind of access in the first parameter and the address
    // in the second; anything else passes on untouched.
    if (record.ExceptionCode != EXCEPTION_ACCESS_VIOLATION || record.NumberParameters < 2)
        return EXCEPTION_CONTINUE_SEARCH;
    // 0 is a read and 1 a write; any other value is noted as an unknown access.
    const FaultAccess access = record.ExceptionInformation[0] == 0   ? FaultAccess::Read
                               : record.ExceptionInformation[0] == 1 ? FaultAccess::Write
                                                                     : FaultAccess::Unknown;
    char text[512];
    const std::size_t length = describeGuardedFault(reinterpret_cast<const void*>(record.ExceptionInformation[1]),
                                                    access, text, sizeof text);
    if (length > 0) {
        DWORD written = 0;
        ::WriteFile(::GetStdHandle(STD_ERROR_HANDLE), text, static_cast<DWORD>(length), &written, nullptr);
    }
    // The search goes on whether or not a line was written.
    return EXCEPTION_CONTINUE_SEARCH;
}
} // namespace

std::size_t pageBytes() {
    SYSTEM_INFO system{};
    ::GetSystemInfo(&system);
    return system.dwPageSize;
}

GuardedSamples::GuardedSamples(std::size_t samples) : count(samples) {
    const std::size_t page = pageBytes();
    // Rounds up to whole pages: 100 samples are 400 bytes, which take one 4096-byte page, so the
    // region is 12288 bytes and the samples begin 3696 bytes into the readable page.
    const std::size_t bytes = (samples * sizeof(float) + page - 1) / page * page;
    regionBytes = bytes + 2 * page;
    region = ::VirtualAlloc(nullptr, regionBytes, MEM_RESERVE | MEM_COMMIT, PAGE_NOACCESS);
    if (region == nullptr) throw std::bad_alloc();
    auto* inside = static_cast<char*>(region) + page;
    DWORD was = 0;
    // The region is freed before throwing, so a refused change of protection leaks nothing.
    if (!::VirtualProtect(inside, bytes, PAGE_READWRITE, &was)) {
        ::VirtualFree(region, 0, MEM_RELEASE);
        throw std::bad_alloc();
    }
    // The samples end where the readable pages do.
    first = reinterpret_cast<float*>(inside + bytes) - samples;
}

GuardedSamples::~GuardedSamples() { ::VirtualFree(region, 0, MEM_RELEASE); }

// First argument 1 puts the handler before those already installed.
void installGuardedFaultHandler() { handler = ::AddVectoredExceptionHandler(1, &noteFault); }

void removeGuardedFaultHandler() {
    if (handler != nullptr) ::RemoveVectoredExceptionHandler(handler);
    // Cleared so that a second removal does nothing.
    handler = nullptr;
}

} // namespace host
