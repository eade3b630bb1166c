// A module's transfer curve: its output against a sweep of its input. For an audio module the
// sweep is one block whose samples run from low to high through the first audio input; for a
// float-to-list module each float of the sweep goes in on its own.
#pragma once

#include <vector>

#include "ChoiceDriver.h"
#include "host/runtime/ModuleInstance.h"
#include "PinRoles.h"

namespace host {

struct TransferCurve {
    std::vector<float> inputs;
    std::vector<float> outputs;
};

// Evenly spaced points from low to high, both included.
std::vector<float> sweep(double low, double high, int points);

// `instance` must have a block size of exactly inputs.size(); its settings made already.
TransferCurve audioTransferCurve(ModuleInstance& instance, const PinRoles& roles, const std::vector<float>& inputs);
TransferCurve choiceTransferCurve(ChoiceDriver& driver, const std::vector<float>& inputs);

} // namespace host
