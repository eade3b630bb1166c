// A short session of the kind a host runs, with every call into the library made through one
// EntryGate (EntryGate.h): getModuleProperties; an audio-side object made, opened, told of its
// plugs, processed in blocks of several sizes and at two sample rates, and closed; the same
// for a user-interface-side object when the library offers one (opened, told of its own pins'
// changes, closed). The host's code in between runs as usual: the runtime's AudioInstance and
// GuiInstance drive the objects, through stand-in handles whose entries pass the gate.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "EntryGate.h"
#include "host/loader/SharedLibrary.h"
#include "host/runtime/PinTable.h"

namespace host {

// What the session computed, to compare runs.
struct SessionOutcome {
    std::vector<std::uint32_t> outputBits; // every output sample of every process call, by pin
    std::vector<std::int32_t> sent;        // plug, state and clock of each transmission
    std::vector<HostResult> answers;       // getModuleProperties' and the objects' dispatch answers
    int calls = 0;                         // calls through the gate
    bool hadGui = false;

    bool operator==(const SessionOutcome&) const = default;
};

// Runs the session on `code`, a loaded module library whose module has `pins`, with inputs
// drawn from `seed`. Blocks (CheckContext.h) when the library does not make an audio-side object.
SessionOutcome runGatedSession(const std::shared_ptr<const SharedLibrary>& code, const PinTable& pins,
                               EntryGate& gate, std::uint64_t seed);

} // namespace host
