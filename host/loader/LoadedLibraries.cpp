#include "LoadedLibraries.h"

#include <atomic>

namespace host {
namespace {
// More libraries than any run loads at once (validate keeps two or three).
constexpr int kRoom = 64;

// An entry is whole before its path is published and loses its path before it is reused, so a
// reader that finds a path finds that library's range.
struct LoadedLibrary {
    std::atomic<const char*> path{nullptr};
    std::atomic<std::uintptr_t> start{0};
    std::atomic<std::uintptr_t> end{0};
};

LoadedLibrary loaded[kRoom];
} // namespace

void noteLoadedLibrary(const char* path, AddressRange range) noexcept {
    for (LoadedLibrary& entry : loaded) {
        // Claimed by a stand-in path first, so that no reader sees a range that is not written yet.
        static const char kClaimed[] = "";
        const char* free = nullptr;
        if (!entry.path.compare_exchange_strong(free, kClaimed)) continue;
        entry.start.store(range.start, std::memory_order_relaxed);
        entry.end.store(range.end, std::memory_order_relaxed);
        entry.path.store(path, std::memory_order_release);
        return;
    }
}

void noteUnloadedLibrary(const char* path) noexcept {
    for (LoadedLibrary& entry : loaded) {
        const char* noted = path;
        if (entry.path.compare_exchange_strong(noted, nullptr)) return;
    }
}

const char* libraryHolding(std::uintptr_t address) noexcept {
    for (const LoadedLibrary& entry : loaded) {
        const char* path = entry.path.load(std::memory_order_acquire);
        if (path == nullptr || *path == '\0') continue;
        if (address >= entry.start.load(std::memory_order_relaxed) &&
            address < entry.end.load(std::memory_order_relaxed))
            return path;
    }
    return nullptr;
}

} // namespace host
