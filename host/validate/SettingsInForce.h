// The values an object's settings (its inputs that are not audio) hold, for a failure to name
// them: ", with Gain=0.5, Mode=2"; empty for a module without settings, so that nothing is
// added to what it says otherwise.
#pragma once

#include <string>

#include "BlockPlan.h"
#include "host/runtime/AudioInstance.h"

namespace host {

// As the object holds them now.
std::string settingsInForce(const AudioInstance& object);
// As `plan` leaves them when its block `block` (from 0) is processed.
std::string settingsInForce(const PinTable& pins, const BlockPlan& plan, int block);

} // namespace host
