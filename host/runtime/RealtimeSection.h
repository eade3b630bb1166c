// Marks the host's calls into a module's audio path (process function, event entry) so that a
// real-time guard linked into the program (host/validate/RealtimeGuard.h) can watch them. A
// section with `watching` false marks a stretch that is not on the audio path although it may
// run inside one, such as a user-interface object the host calls while routing a transmission.
// Without a guard a section costs one test of a null pointer.
#pragma once

namespace host {

// Sets whether heap, lock and file calls of the calling thread are watched from now on and
// answers whether they were. No allocation.
using RealtimeWatchSwitch = bool (*)(bool watching) noexcept;

// Set once, at start-up, by a guard that is linked in; null otherwise.
inline RealtimeWatchSwitch realtimeWatchSwitch = nullptr;

class RealtimeSection {
public:
    explicit RealtimeSection(bool watching) noexcept : flip(realtimeWatchSwitch) {
        if (flip != nullptr) previous = flip(watching);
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
