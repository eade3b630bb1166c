// What a probe's host refused: requests whose first argument was not the calling object's
// handle (Host::entry), kept as the first one and a count, for requests.own-handle.
#pragma once

#include <string>

#include "host/runtime/RequestWatcher.h"

namespace host {

class RefusedRequests {
public:
    // [any thread] from a probe's RequestWatcher::refused, inside the request: allocates nothing.
    void note(const HostRequest& request, const void* word) noexcept;
    long count() const { return refused; }
    // The first one as a sentence a module developer can act on; empty when none was refused.
    std::string firstText() const;

private:
    long refused = 0;
    HostRequest first{};
    const void* word = nullptr;
    const void* ownHandle = nullptr; // of the object being called
    const char* during = nullptr;    // the call it was made from (CallMarker.h)
    int duringOpcode = -1;
};

} // namespace host
