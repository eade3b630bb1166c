/*
 * Runs the rescaler library through the host as a demo. A nine-value ramp goes through one block
 * for each range in kDemoRanges, and the results print as a table with one column per range.
 * runRescalerDemo fills a DemoTable that printTable then renders, after checking only the pin
 * names and types.
 */
#include "DemoCommand.h"

#include <algorithm>
#include <cstdio>

#include "HostError.h"
#include "ModuleInstance.h"
#include "Platform.h"

namespace host {

const DemoRange kDemoRanges[3] = {
    {0.0f, 10.0f, -5.0f, 5.0f},
    {0.0f, 10.0f, -3.6f, 15.0f},
    {-7.5f, 12.0f, 4.3f, 8.5f},
};

namespace {
constexpr float kRampFirst = -3.0f;
constexpr float kRampStep = 2.0f;
// Nine values in steps of 2 from -3: -3, -1, 1 and so on up to 13.
constexpr int kRampLength = 9; // -3 to 13

const char kRescalerFile[] = "Vintu Rescaler";
// The rescaler's pins in the order a range is given.
const char* const kBoundPins[4] = {"Low in", "High in", "Low out", "High out"};

int requirePin(const ModuleLibrary& library, const PinTable& pins, const char* name) {
    const int pin = pins.find(name);
    // A missing pin, or one of another data type, means the library is not the rescaler, and the
    // error says which folder to point the demo at.
    if (pin < 0 || pins[pin].dataType != PinDataType::Audio) {
        throw HostError("'" + library.path() + "' has no audio pin \"" + name +
                        "\", so it is not the rescaler; point the demo at the folder of \"" +
                        kRescalerFile + kLibrarySuffix + "\"");
    }
    return pin;
}

std::string rangeLabel(const DemoRange& r) {
    char label[96];
    std::snprintf(label, sizeof label, "[%g, %g] -> [%g, %g]", r.lowIn, r.highIn, r.lowOut, r.highOut);
    return label;
}

void printTable(const ModuleLibrary& library, const DemoTable& table) {
    std::printf("%s (%s): input -> output through the host, one block of %zu samples per range\n\n",
                library.displayName().c_str(), library.path().c_str(), table.inputs.size());
    constexpr int kNumberWidth = 15; // "%.9g" of any float fits
    std::vector<int> widths;
    std::printf("%*s", kNumberWidth, "input");
    for (const DemoRange& range : table.ranges) {
        const std::string label = rangeLabel(range);
        // A column is as wide as its label or 15, whichever is more: "[0, 10] -> [-5, 5]" gives 18
        // and "[-7.5, 12] -> [4.3, 8.5]" gives 24.
        widths.push_back(std::max(kNumberWidth, static_cast<int>(label.size())));
        std::printf("   %*s", widths.back(), label.c_str());
    }
    std::printf("\n");
    for (std::size_t row = 0; row < table.inputs.size(); ++row) {
        std::printf("%*.9g", kNumberWidth, static_cast<double>(table.inputs[row]));
        for (std::size_t column = 0; column < table.outputs.size(); ++column) {
            // outputs is indexed by range first, so each row reads one sample from every column.
            std::printf("   %*.9g", widths[column], static_cast<double>(table.outputs[column][row]));
        }
        std::printf("\n");
    }
}
} // namespace

DemoTable runRescalerDemo(const ModuleLibrary& rescaler) {
    InstanceOptions options;
    // The block size equals the ramp length, so one processed block takes the whole ramp.
    options.blockSize = kRampLength;
    options.logCapacity = 0;
    ModuleInstance instance(rescaler, options);
    const PinTable& pins = instance.pins();
    const int input = requirePin(rescaler, pins, "Input");
    const int output = requirePin(rescaler, pins, "Output");
    int bounds[4];
    for (int i = 0; i < 4; ++i) bounds[i] = requirePin(rescaler, pins, kBoundPins[i]);

    DemoTable table;
    for (int i = 0; i < kRampLength; ++i) table.inputs.push_back(kRampFirst + kRampStep * static_cast<float>(i));
    for (const DemoRange& range : kDemoRanges) {
        const float values[4] = {range.lowIn, range.highIn, range.lowOut, range.highOut};
        // The four bounds are held as constant audio inputs. The ramp is then copied in, the input
        // is announced as streaming, and one block runs.
        for (int i = 0; i < 4; ++i) instance.setAudioConstant(bounds[i], values[i]);
        std::span<float> samples = instance.audioBuffer(input);
        std::copy(table.inputs.begin(), table.inputs.end(), samples.begin());
        instance.announce(input, kPlugStreaming);
        instance.processBlock();
        std::span<const float> result = instance.audioBuffer(output);
        table.ranges.push_back(range);
        table.outputs.emplace_back(result.begin(), result.end());
    }
    return table;
}

int runDemoCommand(std::span<const std::string> arguments) {
    if (arguments.size() > 1) {
        throw HostError("demo takes at most one argument, the folder of the rescaler library; "
                        "run 'modhost demo [LIBRARY_DIR]'");
    }
    // Without an argument, the library is looked for beside the executable.
    const std::string folder = arguments.empty() ? executableDirectory() : arguments[0];
    const ModuleLibrary rescaler(joinPath(folder, std::string(kRescalerFile) + kLibrarySuffix));
    printTable(rescaler, runRescalerDemo(rescaler));
    return 0;
}

} // namespace host
