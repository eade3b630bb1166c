/*
 * Keeps remembered temporary paths in a fixed static array, so removeAllTemporaryFiles can walk it
 * from a handler without allocating. The taken flag claims a slot between threads. The ready flag
 * is set only after the path is fully copied, so the handler only ever reads complete paths.
 */
#include "TemporaryFiles.h"

#include <atomic>
#include <cstring>

#include "host/base/Platform.h"

namespace host {
namespace {
using NativeChar = std::filesystem::path::value_type;
constexpr int kSlots = 8;
constexpr std::size_t kLongestPath = 4096;

struct Slot {
    std::atomic<bool> taken{false};
    std::atomic<bool> ready{false}; // the path is written whole
    NativeChar path[kLongestPath];
};
Slot slots[kSlots];
} // namespace

int rememberTemporaryFile(const std::filesystem::path& path) noexcept {
    const auto& native = path.native();
    // The path and its terminating null must both fit in a slot.
    if (native.size() >= kLongestPath) return -1;
    for (int i = 0; i < kSlots; ++i) {
        bool expected = false;
        // compare_exchange claims a slot only if it is free, so two threads never get the same
        // one.
        if (!slots[i].taken.compare_exchange_strong(expected, true)) continue;
        std::memcpy(slots[i].path, native.c_str(), (native.size() + 1) * sizeof(NativeChar));
        slots[i].ready.store(true);
        return i;
    }
    return -1;
}

void forgetTemporaryFile(int slot) noexcept {
    if (slot < 0 || slot >= kSlots) return;
    // ready is cleared before taken, so no other thread can reclaim and overwrite the slot while
    // the handler still sees it as ready.
    slots[slot].ready.store(false);
    slots[slot].taken.store(false);
}

void removeAllTemporaryFiles() noexcept {
    for (Slot& slot : slots) {
        if (slot.ready.load()) removeFileFromHandler(slot.path);
    }
}

} // namespace host
