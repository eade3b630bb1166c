// Marks the host's calls into a module's audio path (process function, event entry) so that a
// real-time guard linked into the program (host/validate/RealtimeGuard.h) can watch them.
// Nothing else runs inside a section: what a module changes from there is routed after the
// call has returned. Without a guard a section costs one test of a null pointer.
#pragma once

namespace host {

// Sets whether heap, lock and file calls of the calling thread are watched from now on and
// answers whether they were. No allocation.
using RealtimeWatchSwitch = bool (*)(bool watching) noexcept;

// Set once, at start-up, by a guard that is linked in; null otherwise.
inline RealtimeWatchSwitch realtimeWatchSwitch = nullptr;

class RealtimeSection {
public:
    RealtimeSection() noexcept : flip(realtimeWatchSwitch) {
        if (flip != nullptr) previous = flip(true);
    }
    ~RealtimeSection() {
        if (flip != nullptr) flip(previous);
    }
    RealtimeSection(const RealtimeSection&) = delete;
    RealtimeSection& operator=(const RealtimeSection&) = delete;

private:
    RealtimeWatchSwitch flip;
    bool previous = false;
};

} // namespace host
