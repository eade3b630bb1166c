// `modhost demo [LIBRARY_DIR]`: a ramp through "Vintu Rescaler" for three ranges, as a table.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "ModuleLibrary.h"

namespace host {

struct DemoRange {
    float lowIn;
    float highIn;
    float lowOut;
    float highOut;
};

struct DemoTable {
    std::vector<float> inputs;
    std::vector<DemoRange> ranges;
    std::vector<std::vector<float>> outputs; // one column per range, one row per input
};

// The default range and the two examples of the rescaler's about text.
extern const DemoRange kDemoRanges[3];

// Runs the ramp -3, -1, ..., 13 through a rescaler instance, one block per range: the bounds
// as constant audio buffers, Input announced as streaming. Throws HostError.
DemoTable runRescalerDemo(const ModuleLibrary& rescaler);

// Arguments after "demo". Prints the table on stdout; returns the exit code.
int runDemoCommand(std::span<const std::string> arguments);

} // namespace host
