/*
 * Runs the demo subcommand: it loads the rescaler and float-to-list libraries from one folder,
 * prints the rescaler's summary line, pin table and a ramp run through each range of kDemoRanges,
 * then prints a sweep of kDemoFloats through the float-to-list module for every "Choose by " and
 * "Rounding Mode" pair. Last, it runs every check of allChecks in this process on both libraries
 * with a fixed seed and prints the counts. runRescalerDemo and runChoiceDemo collect the data into
 * DemoTable and ChoiceSweep; the print functions only lay that data out through TextTable.
 */
#include "DemoCommand.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "ChoiceDriver.h"
#include "CommandLine.h"
#include "host/loader/HostError.h"
#include "host/base/SafeText.h"
#include "InfoCommand.h"
#include "host/runtime/ModuleInstance.h"
#include "TextTable.h"
#include "host/base/NumberText.h"
#include "host/runtime/ObjectKinds.h"
#include "host/base/Platform.h"
#include "host/base/FilePath.h"
#include "host/loader/Platform.h"
#include "host/validate/CheckList.h"
#include "host/validate/CheckRunner.h"

namespace host {

// Each entry is low in, high in, low out, high out, the same order as kBoundPins.
const DemoRange kDemoRanges[3] = {
    {0.0f, 10.0f, -5.0f, 5.0f},
    {0.0f, 10.0f, -3.6f, 15.0f},
    {-7.5f, 12.0f, 4.3f, 8.5f},
};

namespace {
// With kRampStep and kRampLength the ramp is -3, -1, ..., and the ninth value is -3 + 2 × 8 = 13.
constexpr float kRampFirst = -3.0f;
constexpr float kRampStep = 2.0f;
constexpr int kRampLength = 9; // -3 to 13
constexpr std::uint64_t kDemoValidateSeed = 1; // fixed, so that the demo prints the same every time

// Base names only: kLibrarySuffix is appended before loading and in error messages.
const char kRescalerFile[] = "Vintu Rescaler";
const char kFloatToListFile[] = "zorlo_tarnel";
// The rescaler's pins in the order a range is given.
const char* const kBoundPins[4] = {"Low in", "High in", "Low out", "High out"};

// Floats that tell the rounding modes and the two ways of choosing apart on kExampleListText.
constexpr float kDemoFloats[] = {-0.5f, 0.25f, 1.5f, 2.5f, 2.75f, 3.25f, 7.5f, 12.0f};
// Pins and items are found by exact text, so the trailing space in "Choose by " is part of the
// name.
const char* const kChooseByPin = "Choose by ";
const char* const kRoundingPin = "Rounding Mode";
const char* const kChooseByItems[] = {"Value", "Index"};
const char* const kRoundingItems[] = {"Truncate", "Round Off", "Round Up"};

// Returns the pin index. A missing pin, or one whose data type is not audio, is taken to mean the
// wrong library was loaded, and the message points at the folder that should hold the rescaler.
int requirePin(const ModuleLibrary& library, const PinTable& pins, const char* name) {
    const int pin = pins.find(name);
    if (pin < 0 || pins[pin].dataType != PinDataType::Audio) {
        throw HostError("'" + library.path() + "' has no audio pin \"" + name +
                        "\", so it is not the rescaler; point the demo at the folder of \"" +
                        kRescalerFile + kLibrarySuffix + "\"");
    }
    return pin;
}

std::string rangeLabel(const DemoRange& r) {
    char label[96];
    // snprintf cuts anything longer than the buffer instead of writing past it.
    std::snprintf(label, sizeof label, "[%g, %g] -> [%g, %g]", r.lowIn, r.highIn, r.lowOut, r.highOut);
    return label;
}

// As the modules' own tests print floats: nine significant digits, every float told apart.
std::string nineDigits(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    return text;
}

// One summary line: display name, path, SDK version, which kinds of object the library offers, and
// this instance's pin and plug counts.
std::string kindsLine(const ModuleLibrary& library, const PinTable& pins) {
    const ObjectKinds kinds = offeredKinds(library);
    return oneLine(library.displayName()) + "  (" + oneLine(library.path()) + "; SDK " + std::to_string(library.sdkVersion()) + "; " +
           (kinds.userInterface ? "audio and user-interface objects" : "audio object only") + "; " +
           std::to_string(pins.size()) + " pins, " + std::to_string(pins.plugCount()) + " plugs)";
}

// One column for the inputs and one per range; row r holds input r and each range's output r, so
// every outputs column must be at least as long as inputs.
void printRampTable(const ModuleLibrary& library, const DemoTable& table, TextOut out) {
    out << oneLine(library.displayName()) << " (" << oneLine(library.path())
        << "): input -> output through the host, one block of " << table.inputs.size() << " samples per range\n\n";
    constexpr std::size_t kNumberWidth = 15; // "%.9g" of any float fits
    constexpr std::size_t kGap = 3;
    std::vector<TextTable::Column> columns{{"input", TextTable::Align::Right, kNumberWidth, kGap}};
    for (const DemoRange& range : table.ranges) {
        columns.push_back({rangeLabel(range), TextTable::Align::Right, kNumberWidth, kGap});
    }
    TextTable numbers(std::move(columns));
    for (std::size_t row = 0; row < table.inputs.size(); ++row) {
        std::vector<std::string> cells{nineDigits(table.inputs[row])};
        for (const std::vector<float>& column : table.outputs) cells.push_back(nineDigits(column[row]));
        numbers.addRow(std::move(cells));
    }
    numbers.print(out);
}

// Floats down the side; "by Value" and "by Index" each over their three rounding modes.
void printChoiceSweep(const ChoiceSweep& sweep, TextOut out) {
    constexpr std::size_t kGap = 2;
    constexpr std::size_t kGroupGap = 4;
    // The groups are the headings; the rounding modes the first row.
    std::vector<TextTable::Column> columns{{"", TextTable::Align::Right}};
    std::vector<std::string> roundings{"float"};
    for (std::size_t c = 0; c < sweep.columns.size(); ++c) {
        // Only the first column of each run of equal chooseBy gets the heading and the wider gap,
        // so columns of one group must be adjacent, as runChoiceDemo's nested loops produce them.
        const bool newGroup = c == 0 || sweep.columns[c].chooseBy != sweep.columns[c - 1].chooseBy;
        columns.push_back({newGroup ? "by " + sweep.columns[c].chooseBy : "", TextTable::Align::Left, 0,
                           newGroup ? kGroupGap : kGap});
        roundings.push_back(sweep.columns[c].rounding);
    }
    TextTable table(std::move(columns));
    table.addRow(std::move(roundings));
    for (std::size_t row = 0; row < sweep.inputs.size(); ++row) {
        std::vector<std::string> cells{formatFloat(sweep.inputs[row])};
        for (const ChoiceColumn& column : sweep.columns) {
            // A value with no item prints as, for example, "3 (none)".
            cells.push_back(std::to_string(column.values[row]) + " " +
                            (column.items[row].empty() ? "(none)" : column.items[row]));
        }
        table.addRow(std::move(cells));
    }
    table.print(out);
}

// No options, and zero or one positional, the library folder.
const CommandSyntax kSyntax{
    "demo",
    "demo [LIBRARY_DIR]",
    "Show both modules on built-in defaults: the rescaler's pins and a ramp through three\n"
    "ranges, then a sweep of floats through the float-to-list module.",
    {},
    "LIBRARY_DIR",
    0,
    1,
    "LIBRARY_DIR is the folder holding \"Vintu Rescaler\" and \"zorlo_tarnel\" (.so here, .dll\n"
    "on Windows); by default the folder modhost itself is in.\n",
};
} // namespace

DemoTable runRescalerDemo(const ModuleLibrary& rescaler) {
    InstanceOptions options;
    // One block of kRampLength samples, so a single processBlock takes the whole ramp.
    options.blockSize = kRampLength;
    options.logCapacity = 0;
    ModuleInstance instance(rescaler, options);
    const PinTable& pins = instance.pins();
    // All six pins are looked up before any processing, so the wrong library fails before any
    // block runs.
    const int input = requirePin(rescaler, pins, "Input");
    const int output = requirePin(rescaler, pins, "Output");
    int bounds[4];
    for (int i = 0; i < 4; ++i) bounds[i] = requirePin(rescaler, pins, kBoundPins[i]);

    DemoTable table;
    for (int i = 0; i < kRampLength; ++i) table.inputs.push_back(kRampFirst + kRampStep * static_cast<float>(i));
    for (const DemoRange& range : kDemoRanges) {
        const float values[4] = {range.lowIn, range.highIn, range.lowOut, range.highOut};
        // The bounds are set again for each range before its block, so each column is computed
        // with that range alone.
        for (int i = 0; i < 4; ++i) instance.setAudioConstant(bounds[i], values[i]);
        std::span<float> samples = instance.audioBuffer(input);
        // Writes inputs.size() samples, which needs the buffer to hold at least kRampLength
        // samples, as blockSize was set to.
        std::copy(table.inputs.begin(), table.inputs.end(), samples.begin());
        instance.announce(input, kPlugStreaming);
        instance.processBlock();
        // result views the instance's own buffer, so its samples are copied into the table below
        // before the next block runs.
        std::span<const float> result = instance.audioBuffer(output);
        table.ranges.push_back(range);
        table.outputs.emplace_back(result.begin(), result.end());
    }
    return table;
}

// One ChoiceDriver serves all 2 × 3 = 6 columns. Both pins are set before every column, so no
// column depends on settings left by the one before; columns come out as Value in the three
// rounding modes, then Index in the same three.
ChoiceSweep runChoiceDemo(const ModuleLibrary& floatToList) {
    ChoiceSweep sweep;
    sweep.listText = kExampleListText;
    sweep.inputs.assign(std::begin(kDemoFloats), std::end(kDemoFloats));
    ChoiceDriver driver(floatToList, sweep.listText);
    for (const char* chooseBy : kChooseByItems) {
        for (const char* rounding : kRoundingItems) {
            driver.set(kChooseByPin, chooseBy);
            driver.set(kRoundingPin, rounding);
            ChoiceColumn column{chooseBy, rounding, {}, {}};
            for (const float input : sweep.inputs) {
                const Choice choice = driver.choose(input);
                column.values.push_back(choice.value);
                // An empty string stands for no item; printChoiceSweep shows it as "(none)".
                column.items.push_back(choice.item != nullptr ? choice.item->text : "");
            }
            sweep.columns.push_back(std::move(column));
        }
    }
    return sweep;
}

int runDemoCommand(std::span<const std::string> arguments, const CommandIo& io) {
    return runCommand(kSyntax, arguments, io, [&](const ParsedArguments& parsed) {
        // Without an argument, the libraries are looked for beside the executable.
        const std::string folder = parsed.positionals().empty() ? executableDirectory() : parsed.positionals()[0];
        const ModuleLibrary rescaler(joinPath(folder, std::string(kRescalerFile) + kLibrarySuffix));
        const ModuleLibrary floatToList(joinPath(folder, std::string(kFloatToListFile) + kLibrarySuffix));

        {
            InstanceOptions options;
            options.logCapacity = 0;
            const ModuleInstance instance(rescaler, options);
            io.out << "== " << kindsLine(rescaler, instance.pins()) << "\n\n";
            printPinTable(instance.pins(), instance.routes(), io.out);
        }
        io.out << '\n';
        printRampTable(rescaler, runRescalerDemo(rescaler), io.out);

        {
            InstanceOptions options;
            options.logCapacity = 0;
            // This instance is made only for the pin and plug counts on the summary line.
            const ModuleInstance instance(floatToList, options);
            io.out << "\n== " << kindsLine(floatToList, instance.pins()) << "\n\n";
        }
        const ChoiceSweep sweep = runChoiceDemo(floatToList);
        io.out << "Floats into \"Float\", what comes out of \"List\" (value and item) with the list \"" << sweep.listText
               << "\"\nwired to it and \"Check For Valid Choice\" at its default (on), per \"Choose by \" and "
                  "\"Rounding Mode\":\n\n";
        printChoiceSweep(sweep, io.out);

        io.out << "\nmodhost validate, every check in this process with seed " << kDemoValidateSeed
               << " ('modhost validate LIBRARY' isolates each check and names it):\n\n";
        for (const ModuleLibrary* library : {&rescaler, &floatToList}) {
            int passed = 0, failed = 0, skipped = 0;
            for (const CheckDefinition& check : allChecks()) {
                // Every check runs in this process with the same seed, so the demo prints the same
                // results each time.
                const CheckResult result = runCheckHere(check, library->path(), kDemoValidateSeed);
                // Only failures are printed one by one; passes and skips are only counted.
                if (isFailure(result.verdict)) {
                    ++failed;
                    io.out << "  " << verdictWord(result.verdict) << ' ' << result.name << ": " << result.detail << '\n';
                } else if (result.verdict == Verdict::Skip) {
                    ++skipped;
                } else {
                    ++passed;
                }
            }
            io.out << "  " << oneLine(library->displayName()) << ": " << passed << " passed, " << failed << " failed, "
                   << skipped << " skipped\n";
        }

        // Returns success once every step has run, even when checks failed; those failures show
        // only in the printed text.
        return static_cast<int>(kExitOk);
    });
}

const CommandSyntax& demoCommandSyntax() { return kSyntax; }

} // namespace host
