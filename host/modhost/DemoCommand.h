// `modhost demo [LIBRARY_DIR]`: both modules on built-in defaults, readable in one screen: the
// rescaler's summary and pins with a ramp through three ranges, then a sweep of floats through
// the float-to-list module, by value and by index, in each rounding mode.
#pragma once

#include <cstdint>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "CommandIo.h"
#include "host/loader/ModuleLibrary.h"

namespace host {

struct CommandSyntax;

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

// One column of the choice sweep: how the float is taken, and what came out per float.
struct ChoiceColumn {
    std::string chooseBy; // item text of the "Choose by " pin: "Value", "Index"
    std::string rounding; // item text of the "Rounding Mode" pin
    std::vector<std::int16_t> values;
    std::vector<std::string> items; // the item text of each value, empty when none
};

struct ChoiceSweep {
    std::string listText;
    std::vector<float> inputs;
    std::vector<ChoiceColumn> columns; // by value, then by index; each in every rounding mode
};

// The floats of kDemoFloats through a float-to-list instance wired to kExampleListText, with
// "Check For Valid Choice" at its default. Throws HostError.
ChoiceSweep runChoiceDemo(const ModuleLibrary& floatToList);

// Arguments after "demo". Prints the tables on `io.out`; returns the exit code.
int runDemoCommand(std::span<const std::string> arguments, const CommandIo& io);
// Its options and help, for the program's usage text.
const CommandSyntax& demoCommandSyntax();

} // namespace host
