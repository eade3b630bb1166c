// The pins a subcommand drives and reads, found by direction, data type and plug alone, so
// that any module of the same shape works, whatever its pins are called.
#pragma once

#include "host/runtime/PinRoutes.h"
#include "host/runtime/PinTable.h"

namespace host {

struct PinRoles {
    int audioInput = -1;    // first audio input with a plug
    int audioOutput = -1;   // first audio output with a plug
    int floatInput = -1;    // first float input with a plug ("Float" of a float-to-list module)
    int listOutput = -1;    // first list output with a plug ("List")
    int controlOutput = -1; // first other output with a plug that does not feed the module's
                            // own user-interface side

    bool isAudioModule() const { return audioInput >= 0 && audioOutput >= 0; }
    bool isFloatToList() const { return floatInput >= 0 && listOutput >= 0; }
    // A float in and some other value out: render drives it one value per block.
    bool isControlModule() const { return floatInput >= 0 && controlOutput >= 0; }
};

PinRoles findPinRoles(const PinTable& pins, const PinRoutes& routes);

} // namespace host
