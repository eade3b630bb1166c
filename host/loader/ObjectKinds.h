// Which objects a module library creates: asked by creating each kind once and closing it
// again at once, without opening it.
#pragma once

#include "ModuleLibrary.h"

namespace host {

// A kind counts as offered when makeModule answers anything but null for it.
struct ObjectKinds {
    bool audio = false;         // kind 1
    bool userInterface = false; // kind 2
};

ObjectKinds probeObjectKinds(const ModuleLibrary& library);

} // namespace host
