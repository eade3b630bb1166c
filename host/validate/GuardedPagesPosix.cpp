#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <new>

#include "GuardedPages.h"

namespace host {
namespace {
struct sigaction previousSegv {};
struct sigaction previousBus {};

// Names the fault when it is on a guard page, then puts back the handlers that were there: the
// instruction faults again on return and the crash takes its course.
void noteFault(int, siginfo_t* info, void*) {
    char text[512];
    const std::size_t length = describeGuardedFault(info->si_addr, FaultAccess::Unknown, text, sizeof text);
    if (length > 0) {
        const ssize_t written = ::write(STDERR_FILENO, text, length);
        static_cast<void>(written);
    }
    ::sigaction(SIGSEGV, &previousSegv, nullptr);
    ::sigaction(SIGBUS, &previousBus, nullptr);
}
} // namespace

std::size_t pageBytes() { return static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)); }

GuardedSamples::GuardedSamples(std::size_t samples) : count(samples) {
    const std::size_t page = pageBytes();
    const std::size_t bytes = (samples * sizeof(float) + page - 1) / page * page;
    regionBytes = bytes + 2 * page;
    void* mapped = ::mmap(nullptr, regionBytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    region = mapped;
    auto* inside = static_cast<char*>(mapped) + page;
    if (::mprotect(inside, bytes, PROT_READ | PROT_WRITE) != 0) {
        ::munmap(mapped, regionBytes);
        throw std::bad_alloc();
    }
    // The samples end where the readable pages do.
    first = reinterpret_cast<float*>(inside + bytes) - samples;
}

GuardedSamples::~GuardedSamples() { ::munmap(region, regionBytes); }

void installGuardedFaultHandler() {
    struct sigaction noting {};
    noting.sa_sigaction = &noteFault;
    noting.sa_flags = SA_SIGINFO | SA_NODEFER;
    ::sigemptyset(&noting.sa_mask);
    ::sigaction(SIGSEGV, &noting, &previousSegv);
    ::sigaction(SIGBUS, &noting, &previousBus);
}

void removeGuardedFaultHandler() {
    ::sigaction(SIGSEGV, &previousSegv, nullptr);
    ::sigaction(SIGBUS, &previousBus, nullptr);
}

} // namespace host
