/*
 * Runs the plot subcommand. It checks the options before any library loads, then loads the library
 * once as a probe to learn its pin roles. It then builds either a fresh instance (audio module) or
 * a ChoiceDriver (float-to-list module), sweeps the float input across a span and collects the
 * outputs. The span comes from the module's settings or list unless --range replaces it. The
 * result becomes a PlotData that renderSvg turns into text, which goes to standard output or into
 * an AtomicFile that is then committed.
 */
#include "PlotCommand.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <ostream>

#include "AtomicFile.h"
#include "ChoiceDriver.h"
#include "CommandLine.h"
#include "LibraryPath.h"
#include "host/base/NumberText.h"
#include "SvgPlot.h"
#include "TransferCurve.h"
#include "host/base/SafeText.h"

namespace host {
namespace {
constexpr std::string_view kOut = "--out";
constexpr std::string_view kSet = "--set";
constexpr std::string_view kList = "--list";
constexpr std::string_view kRange = "--range";
constexpr std::string_view kPoints = "--points";
constexpr std::string_view kTitle = "--title";
constexpr int kDefaultPoints = 801;
constexpr int kMaxPoints = 100'000;
constexpr double kWidening = 0.2;       // of the settings' span, on each side of an audio sweep
constexpr std::size_t kMaxItemTicks = 12; // more list items than this get numbered ticks

const CommandSyntax kSyntax{
    "plot",
    "plot LIBRARY --out FILE.svg [--set \"PIN=VALUE\"]... [--list TEXT] [--range LOW:HIGH] [--points N]",
    "Draw a module's transfer curve as an SVG: for an audio module its first audio output\n"
    "against a sweep of its first audio input; for a float-to-list module the list value\n"
    "against the float.",
    {
        {kOut, "FILE", "write the SVG to FILE (- for standard output)"},
        {kSet, "PIN=VALUE", "set an input or property pin first, as in render and choose", true},
        {kList, "TEXT", "float-to-list: the list wired to the list output (default \"Off,Low,Mid=5,High=10\")"},
        {kRange, "LOW:HIGH", "the sweep's two ends (default: around the module's settings or list)"},
        {kPoints, "N", "points in the sweep (default 801)"},
        {kTitle, "TEXT", "the title above the plot (default: the module and its pins)"},
    },
    "LIBRARY",
    1,
    1,
    "An audio module gets the whole sweep in one block, so its settings hold for every point.\n"
    "Without --range the sweep covers the values of its audio properties widened by a fifth on\n"
    "each side (for the rescaler's defaults, -8 to 13); a float-to-list module's sweep covers\n"
    "the list's values and positions with one to spare on each side. The subtitle lists the\n"
    "settings the curve was drawn with. The SVG opens in any browser.\n"
    "\n"
    "Examples:\n"
    "    modhost plot \"Vintu Rescaler\" --out rescaler.svg --set \"Low out=5\" --set \"High out=-5\"\n"
    "    modhost plot zorlo_tarnel --out choice.svg --set \"Rounding Mode=Round Off\" --range -1:12\n",
};

// Called once early in runPlotCommand so bad text fails before any library loads, and again where
// the span is chosen.
std::pair<double, double> parseRange(const std::string& text) { return rangeOption<double>(text, true); }

// Builds the subtitle's "name=value" list and writes the default sweep into *span, which must not
// be null. Every input or property pin with a plug is listed, except the swept input. Only finite
// real values shape the span. With none, the span is -1..1. With one distinct value v, it is
// v-1..v+1. Otherwise it is widened by kWidening of the spread on each side. For values -5 and 10:
// spread 15, widen 3, span -8..13.
std::string audioSettings(ModuleInstance& instance, const PinRoles& roles, std::pair<double, double>* span) {
    std::string text;
    double low = INFINITY;
    double high = -INFINITY;
    for (const PinInfo& pin : instance.pins()) {
        if (pin.isOutput() || pin.index == roles.audioInput || !pin.hasPlug()) continue;
        const PinValue value = instance.pinValue(pin.index);
        // Integer pins appear in the text but never move the span.
        const bool real = holdsReal(pin.dataType);
        if (!text.empty()) text += ", ";
        text += pin.name + "=" + (real ? formatFloat(value.real) : std::to_string(value.integer));
        if (real && std::isfinite(value.real)) {
            low = std::min(low, static_cast<double>(value.real));
            high = std::max(high, static_cast<double>(value.real));
        }
    }
    // low stays infinite when no finite real value was seen.
    if (!std::isfinite(low)) {
        *span = {-1.0, 1.0};
    } else if (low == high) {
        *span = {low - 1.0, high + 1.0};
    } else {
        const double widen = (high - low) * kWidening;
        *span = {low - widen, high + widen};
    }
    return text;
}

// The curve titled "<module>: <output> against <input>", with the axes named after the pins.
PlotData curvePlot(const std::string& moduleName, const std::string& in, const std::string& out,
                   const TransferCurve& curve) {
    PlotData plot;
    plot.title = moduleName + ": " + out + " against " + in;
    plot.xLabel = in;
    plot.yLabel = out;
    plot.x.assign(curve.inputs.begin(), curve.inputs.end());
    plot.y.assign(curve.outputs.begin(), curve.outputs.end());
    return plot;
}

// The whole sweep runs as one block of `points` samples, so every point sees the same settings.
// Settings are applied before audioSettings reads them, so both the subtitle and the default span
// reflect --set.
PlotData audioPlot(const ModuleLibrary& library, const ParsedArguments& parsed, int points) {
    if (parsed.has(kList)) {
        throw UsageError("\"" + library.displayName() + "\" has no list output to wire a list to; leave out --list");
    }
    InstanceOptions options;
    options.userInterface = UserInterface::IfOffered;
    // One block holds the entire sweep.
    options.blockSize = points;
    options.logCapacity = 0;
    ModuleInstance instance(library, options);
    const PinRoles roles = findPinRoles(instance.pins(), instance.routes());
    for (const PinAssignment& setting :
         parsePinAssignments(instance.pins(), parsed.values(kSet), library.displayName(), false)) {
        // The swept input is overwritten by the sweep, so setting it is refused rather than
        // silently ignored.
        if (setting.pin == roles.audioInput) {
            throw UsageError(pinLabel(instance.pins()[setting.pin]) + " takes the sweep, so --set cannot hold it; "
                             "choose the sweep with --range");
        }
        applyPinAssignment(instance, setting);
    }
    std::pair<double, double> span;
    const std::string settings = audioSettings(instance, roles, &span);
    // --range replaces only the span; the subtitle still lists the settings.
    if (const auto range = parsed.value(kRange)) span = parseRange(*range);
    const TransferCurve curve = audioTransferCurve(instance, roles, sweep(span.first, span.second, points));
    PlotData plot = curvePlot(library.displayName(), instance.pins()[roles.audioInput].name,
                              instance.pins()[roles.audioOutput].name, curve);
    plot.subtitle = settings;
    return plot;
}

// Without --list, the driver gets kExampleListText. The default span starts at -1..(item count),
// covering every position with one to spare. Each item's value ±1 then widens it. For two items
// valued 2 and 7: low stays -1 (below 2-1), and high becomes max(2, 8) = 8.
PlotData choicePlot(const ModuleLibrary& library, const ParsedArguments& parsed, int points) {
    const std::string listText = parsed.value(kList).value_or(kExampleListText);
    ChoiceDriver driver(library, listText);
    for (const PinAssignment& setting :
         parsePinAssignments(driver.pins(), parsed.values(kSet), library.displayName(), false)) {
        driver.set(setting);
    }
    std::pair<double, double> span{-1.0, 1.0};
    // With no items the span stays -1..1.
    if (!driver.items().empty()) {
        double low = -1.0;
        double high = static_cast<double>(driver.items().size());
        for (const ListItem& item : driver.items()) {
            low = std::min(low, item.value - 1.0);
            high = std::max(high, item.value + 1.0);
        }
        span = {low, high};
    }
    if (const auto range = parsed.value(kRange)) span = parseRange(*range);
    const TransferCurve curve = choiceTransferCurve(driver, sweep(span.first, span.second, points));

    PlotData plot = curvePlot(library.displayName(), driver.pins()[driver.roles().floatInput].name,
                              driver.pins()[driver.roles().listOutput].name, curve);
    plot.subtitle = "list \"" + listText + "\"";
    // Each of the driver's setting pins is appended with its value as the driver formats it.
    for (const int pin : driver.settingPins()) plot.subtitle += ", " + driver.pins()[pin].name + "=" + driver.valueText(pin);
    plot.yLabel += " value";
    plot.steps = true;
    // Named ticks appear only when there are at most kMaxItemTicks items and every output, cast to
    // int16, matches an item. Otherwise the plot keeps numbered ticks.
    bool allItems = driver.items().size() <= kMaxItemTicks;
    for (const float output : curve.outputs) {
        if (findListItem(driver.items(), static_cast<std::int16_t>(output)) == nullptr) allItems = false;
    }
    if (allItems) {
        // emplace keeps the first item for a value that repeats, and the map orders the labels by
        // value.
        std::map<int, std::string> labels; // one label per value, the first item's
        for (const ListItem& item : driver.items()) labels.emplace(item.value, std::to_string(item.value) + " " + item.text);
        for (const auto& [value, label] : labels) plot.yTickLabels.emplace_back(value, label);
    }
    return plot;
}
} // namespace

// --out is required. --points, --range and --list are checked before the library loads, so a usage
// error never waits on loading.
int runPlotCommand(std::span<const std::string> arguments, const CommandIo& io) {
    return runCommand(kSyntax, arguments, io, [&](const ParsedArguments& parsed) {
        const auto outPath = parsed.value(kOut);
        if (!outPath) throw UsageError("plot needs --out FILE.svg, where the drawing goes; add for example --out curve.svg");
        const auto pointsText = parsed.value(kPoints);
        // wholeNumberOption parses --points with the bounds 2 and kMaxPoints; without it the sweep
        // has kDefaultPoints.
        const int points = pointsText ? wholeNumberOption(kPoints, *pointsText, 2, kMaxPoints, 500) : kDefaultPoints;
        if (const auto range = parsed.value(kRange)) parseRange(*range);
        if (const auto list = parsed.value(kList)) checkListText(*list);

        const ModuleLibrary library(resolveLibraryPath(parsed.positionals()[0]));
        PlotData plot;
        {
            InstanceOptions options;
            options.userInterface = UserInterface::IfOffered;
            options.logCapacity = 0;
            // The probe only decides which plot to make. audioPlot and choicePlot each build their
            // own instance or driver and find the roles again.
            const ModuleInstance probe(library, options);
            const PinRoles roles = findPinRoles(probe.pins(), probe.routes());
            if (!roles.isAudioModule() && !roles.isFloatToList()) {
                throw UsageError("\"" + library.displayName() +
                                 "\" has neither an audio input and output nor a float input and a list output, so "
                                 "plot has no curve to draw; see its pins with 'modhost info'");
            }
            // A module with both shapes is plotted as an audio module.
            if (roles.isAudioModule()) {
                plot = audioPlot(library, parsed, points);
            } else {
                plot = choicePlot(library, parsed, points);
            }
        }
        // --title replaces the built title after the fact; the subtitle is kept.
        if (const auto title = parsed.value(kTitle)) plot.title = *title;
        const std::string svg = renderSvg(plot);
        // For standard output, only the SVG is written, with no "wrote" line after it.
        if (namesStandardOutput(*outPath)) {
            io.document().stream() << svg;
            return static_cast<int>(kExitOk);
        }
        AtomicFile file(*outPath);
        file.stream() << svg;
        file.commit();
        // oneLine is applied to the title and path before they go into the one-line summary.
        io.out << "wrote " << oneLine(plot.title) << " (" << plot.x.size() << " points) to '" << oneLine(*outPath) << "'\n";
        return static_cast<int>(kExitOk);
    });
}

const CommandSyntax& plotCommandSyntax() { return kSyntax; }

} // namespace host
