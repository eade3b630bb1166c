/*
 * Keeps registrations in a fixed table of atomic slots: writers serialise on one mutex, and
 * readers scan without a lock up to the high-water mark `used`. A slot's word is cleared first and
 * published last with release. A reader that finds its word, reads the other fields and then sees
 * the word unchanged therefore holds a consistent record.
 */
#include "HandleRegistry.h"

#include <array>
#include <atomic>
#include <mutex>

namespace host {
namespace {
struct Slot {
    std::atomic<const void*> word{nullptr}; // null: free
    std::atomic<void*> hostHandle{nullptr};
    std::atomic<int> kind{0};
};

// The size is fixed, so neither writers nor readers allocate; a slot is free while its word is
// null.
std::array<Slot, kMaxRegisteredHandles> slots;
// Slots at and above it are free; objects are mostly closed in the order they were made, so a
// look-up scans about as many slots as objects are alive.
std::atomic<int> used{0};
std::mutex writing;

// Scans only the slots below `end`; with `word` null it finds the first free one.
Slot* slotOf(const void* word, int end) noexcept {
    for (int i = 0; i < end; ++i) {
        if (slots[static_cast<std::size_t>(i)].word.load(std::memory_order_acquire) == word) {
            return &slots[static_cast<std::size_t>(i)];
        }
    }
    return nullptr;
}
} // namespace

bool registerHandle(const ModuleHandle* handle, void* hostHandle, ModuleKind kind) noexcept {
    if (handle == nullptr) return false;
    const std::lock_guard<std::mutex> lock(writing);
    const int end = used.load(std::memory_order_relaxed);
    Slot* slot = slotOf(handle, end);
    // With no slot for this address yet, the first freed slot below the mark is reused, else the
    // one at the mark is taken, else the table is full.
    if (slot == nullptr) slot = slotOf(nullptr, end);
    if (slot == nullptr && end < kMaxRegisteredHandles) slot = &slots[static_cast<std::size_t>(end)];
    if (slot == nullptr) return false;
    // A reader that meets the word meanwhile checks it again after reading the rest.
    slot->word.store(nullptr, std::memory_order_release);
    slot->hostHandle.store(hostHandle, std::memory_order_relaxed);
    slot->kind.store(static_cast<int>(kind), std::memory_order_relaxed);
    slot->word.store(handle, std::memory_order_release);
    const int index = static_cast<int>(slot - slots.data());
    // The mark is raised only after the slot is published, so a reader that sees the new mark also
    // finds the slot.
    if (index >= end) used.store(index + 1, std::memory_order_release);
    return true;
}

void unregisterHandle(const ModuleHandle* handle) noexcept {
    if (handle == nullptr) return;
    const std::lock_guard<std::mutex> lock(writing);
    int end = used.load(std::memory_order_relaxed);
    if (Slot* slot = slotOf(handle, end)) slot->word.store(nullptr, std::memory_order_release);
    while (end > 0 && slots[static_cast<std::size_t>(end - 1)].word.load(std::memory_order_relaxed) == nullptr) --end;
    used.store(end, std::memory_order_release);
}

std::optional<RegisteredHandle> registeredHandle(const void* word) noexcept {
    if (word == nullptr) return std::nullopt;
    const Slot* slot = slotOf(word, used.load(std::memory_order_acquire));
    if (slot == nullptr) return std::nullopt;
    const RegisteredHandle found{slot->hostHandle.load(std::memory_order_relaxed),
                                 static_cast<ModuleKind>(slot->kind.load(std::memory_order_relaxed))};
    // Orders the field reads before the second read of the word, which catches a slot freed or
    // rewritten meanwhile.
    std::atomic_thread_fence(std::memory_order_acquire);
    if (slot->word.load(std::memory_order_relaxed) != word) return std::nullopt; // let go of meanwhile
    return found;
}

HandleRegistration::HandleRegistration(const ModuleHandle* handle, void* hostHandle, ModuleKind kind) noexcept
    : registered(registerHandle(handle, hostHandle, kind) ? handle : nullptr) {}

HandleRegistration::~HandleRegistration() { unregisterHandle(registered); }

} // namespace host
