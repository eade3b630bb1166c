// Which objects a module library creates, for tools that report it: each kind is made, opened
// and closed again with the quiet host's answers (a Host without pins).
#pragma once

#include "host/loader/ModuleLibrary.h"

namespace host {

// A kind counts as offered when makeModule answers anything but null for it.
struct ObjectKinds {
    bool audio = false;         // kind 1
    bool userInterface = false; // kind 2
};

// Throws HostError when the library answers a kind with a record of the wrong magic word.
ObjectKinds offeredKinds(const ModuleLibrary& library);

} // namespace host
