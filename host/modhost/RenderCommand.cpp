#include "RenderCommand.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

#include "AtomicFile.h"
#include "CommandLine.h"
#include "LibraryPath.h"
#include "ListItems.h"
#include "host/runtime/ModuleInstance.h"
#include "NumberText.h"
#include "PinAssignment.h"
#include "PinRoles.h"
#include "ProgressBar.h"
#include "Renderer.h"
#include "SampleFileFormat.h"
#include "SampleFileReader.h"
#include "SampleFileWriter.h"
#include "SampleTable.h"
#include "SignalGenerator.h"

namespace host {
namespace {
constexpr std::string_view kIn = "--in";
constexpr std::string_view kInFormat = "--in-format";
constexpr std::string_view kChannel = "--channel";
constexpr std::string_view kSignal = "--signal";
constexpr std::string_view kFreq = "--freq";
constexpr std::string_view kRange = "--range";
constexpr std::string_view kSeed = "--seed";
constexpr std::string_view kOut = "--out";
constexpr std::string_view kFormat = "--format";
constexpr std::string_view kSet = "--set";
constexpr std::string_view kBlock = "--block";
constexpr std::string_view kRate = "--rate";
constexpr std::string_view kSeconds = "--seconds";
constexpr std::string_view kList = "--list";
constexpr std::string_view kRows = "--rows";
constexpr std::string_view kNoProgress = "--no-progress";

constexpr const char* kStandardOutput = "-";
constexpr double kDefaultRate = 44100.0;
constexpr double kDefaultSeconds = 1.0;
constexpr int kDefaultBlock = 1024;
constexpr int kMaxBlock = 1 << 20;
constexpr double kMaxRate = 10'000'000.0;
constexpr std::int64_t kMaxSamples = INT32_MAX; // the modules' sample clock is 32 bits
constexpr int kDefaultRows = 16;
constexpr int kMaxRows = 10'000;

const std::string kDetails = std::string(
    "What is driven: the module's first audio input takes the signal (from --in, or generated\n"
    "with --signal; sine by default) and its first audio output is recorded. A module without\n"
    "audio pins but with a float input and an output, such as a float-to-list module, runs at\n"
    "control rate: each block's first signal value goes to the float input, and the output's\n"
    "value is held for the block.\n"
    "\n"
    "Pins: every other input and property keeps its default text unless --set gives it a value.\n"
    "Audio pins take a number (a constant signal); list pins an item's text or its value;\n"
    "booleans 1/0, true/false, on/off or yes/no. Pin names may differ in case and surrounding\n"
    "blanks. A time after '@' changes the value during the render:\n"
    "    --set \"Low in=2@1.5s\"   --set \"High out=1@250ms\"   --set \"Low in=0@66150\" (a sample)\n"
    "An audio pin holds the new value from exactly that sample on, and the module is told at the\n"
    "start of that block; a module that reads the pin once per block (the rescaler does) follows\n"
    "at its next block. Other pins change at the first block that starts at or after the time.\n"
    "--block \"64@2s\" likewise changes the block size from the first block boundary at or after\n"
    "2 s; the module is told each new size.\n"
    "\n"
    "Signals (--signal): sine, square and saw at --freq, ramp from LOW to HIGH over the whole\n"
    "render, noise (uniform, the same for the same --seed), step (LOW, then HIGH from the\n"
    "middle) and silence. All move between the two ends of --range (default -1:1).\n"
    "\n"
    "Files: the format follows the name unless --in-format/--format says otherwise:\n") +
    (soundFilesSupported()
         ? "    .wav      WAV; to read, any format libsndfile knows (AIFF, FLAC, ...); written as\n"
           "              mono 32-bit float\n"
         : "    .wav      not in this build (it has no libsndfile): use .raw or .csv\n") +
    "    .raw .f32 raw little-endian 32-bit floats\n"
    "    .csv      text; render writes \"sample,seconds,input,output\" rows; reading takes the\n"
    "              last column of each row, so one render's CSV feeds the next\n"
    "--in takes the file's sample rate unless --rate is given, and its length unless --seconds\n"
    "is; past the file's end the input is silent and announced as static. --out - writes CSV\n"
    "to standard output. An output file is written under a temporary name and renamed when\n"
    "complete, so a failed render leaves nothing half-written.\n"
    "\n"
    "Without --out, a table of --rows evenly spaced samples is printed. A progress bar appears\n"
    "on standard error when it is a terminal and the render takes a while.\n"
    "\n"
    "Examples:\n"
    "    modhost render \"Vintu Rescaler\" --signal ramp --range -3:13 --seconds 0.01\n"
    "    modhost render \"Vintu Rescaler\" --in voice.wav --out louder.wav --set \"High out=10\"\n"
    "    modhost render \"Vintu Rescaler\" --signal sine --block 256 --set \"High in=5@0.5s\" --out t.csv\n";

const CommandSyntax kSyntax{
    "render",
    "render LIBRARY [--in FILE | --signal NAME] [--out FILE] [--set \"PIN=VALUE[@TIME]\"]... "
    "[--block N[@TIME]]... [--rate HZ] [--seconds S]",
    "Run a module over a signal, block by block, and write what comes out.",
    {
        {kIn, "FILE", "read the input signal from FILE"},
        {kInFormat, "FORMAT", "read FILE as wav, raw or csv, whatever its name"},
        {kChannel, "N", "the channel of a multi-channel FILE to use (default 1)"},
        {kSignal, "NAME", "generate the input: sine, ramp, noise, square, saw, step, silence"},
        {kFreq, "HZ", "frequency of sine, square and saw (default 440)"},
        {kRange, "LOW:HIGH", "the signal's two ends (default -1:1)"},
        {kSeed, "N", "seed of the noise signal (default 1)"},
        {kOut, "FILE", "write the output to FILE (.wav, .raw, .csv), or CSV to stdout with -"},
        {kFormat, "FORMAT", "write wav, raw or csv, whatever the file's name"},
        {kSet, "PIN=VALUE[@TIME]", "set an input or property pin, from the start or at TIME", true},
        {kBlock, "N[@TIME]", "block size (default 1024), or a new block size from TIME on", true},
        {kRate, "HZ", "sample rate told to the module (default: the file's, else 44100)"},
        {kSeconds, "S", "length of the render (default: the file's, else 1)"},
        {kList, "TEXT", "wire a list (\"a=1,b,c\") to the module's list output"},
        {kRows, "N", "rows of the table printed without --out (default 16)"},
        {kNoProgress, "", "never show a progress bar"},
    },
    "LIBRARY",
    1,
    1,
    kDetails,
};

// --- reading option values ---------------------------------------------------------------

double positiveNumber(const ParsedArguments& parsed, std::string_view option, double fallback, double limit,
                      const char* example) {
    const auto text = parsed.value(option);
    if (!text) return fallback;
    const auto value = parseDouble(*text);
    if (!value || !std::isfinite(*value) || *value <= 0.0 || *value > limit) {
        std::string bound = std::isfinite(limit) ? " and up to " + formatDouble(limit, 9) : "";
        throw UsageError(std::string(option) + " \"" + *text + "\" is not a number above 0" + bound + "; write it like " +
                         std::string(option) + " " + example);
    }
    return *value;
}

int wholeNumber(const std::string& text, std::string_view option, int low, int high) {
    const auto value = parseInteger(text);
    if (!value || *value < low || *value > high) {
        throw UsageError(std::string(option) + " \"" + text + "\" is not a whole number from " + std::to_string(low) +
                         " to " + std::to_string(high) + "; write it like " + std::string(option) + " " +
                         std::to_string(std::max(low, std::min(high, 256))));
    }
    return static_cast<int>(*value);
}

std::pair<float, float> parseRange(const std::string& text) {
    const std::size_t colon = text.find(':', 1); // a leading '-' is a sign, never the separator
    std::optional<float> low, high;
    if (colon != std::string::npos) {
        low = parseFloat(text.substr(0, colon));
        high = parseFloat(text.substr(colon + 1));
    }
    if (!low || !high || !std::isfinite(*low) || !std::isfinite(*high)) {
        throw UsageError("--range \"" + text + "\" is not two numbers LOW:HIGH; write it like --range -3:13");
    }
    return {*low, *high};
}

struct BlockOptions {
    int initial = kDefaultBlock;
    std::vector<std::pair<ChangeTime, int>> changes;
};

BlockOptions parseBlocks(const std::vector<std::string>& texts) {
    BlockOptions blocks;
    bool initialGiven = false;
    for (const std::string& text : texts) {
        const std::size_t at = text.find('@');
        const int size = wholeNumber(text.substr(0, at), kBlock, 1, kMaxBlock);
        if (at == std::string::npos) {
            if (initialGiven) {
                throw UsageError("--block is given twice without a time; give one starting size and add '@TIME' to "
                                 "the others, like --block 64@2s");
            }
            initialGiven = true;
            blocks.initial = size;
        } else {
            blocks.changes.emplace_back(parseChangeTime(text.substr(at + 1), "--block \"" + text + "\""), size);
        }
    }
    return blocks;
}

SignalSettings parseSignal(const ParsedArguments& parsed) {
    SignalSettings signal;
    if (const auto name = parsed.value(kSignal)) {
        const auto shape = signalShapeNamed(*name);
        if (!shape) {
            throw UsageError("--signal \"" + *name + "\" is not a signal modhost makes; use one of " +
                             std::string(signalShapeList()));
        }
        signal.shape = *shape;
    }
    signal.frequency = positiveNumber(parsed, kFreq, signal.frequency, INFINITY, "440");
    if (const auto range = parsed.value(kRange)) std::tie(signal.low, signal.high) = parseRange(*range);
    if (const auto seed = parsed.value(kSeed)) {
        const auto value = parseInteger(*seed);
        if (!value || *value < 0) throw UsageError("--seed \"" + *seed + "\" is not a whole number of 0 or more; write it like --seed 7");
        signal.seed = static_cast<std::uint64_t>(*value);
    }
    return signal;
}

std::string describeSource(const ParsedArguments& parsed, const SignalSettings& signal) {
    if (const auto file = parsed.value(kIn)) return "'" + *file + "'";
    std::string text = std::string(signalShapeName(signal.shape));
    const bool periodic = signal.shape == SignalShape::Sine || signal.shape == SignalShape::Square ||
                          signal.shape == SignalShape::Saw;
    if (periodic) text.append(" ").append(formatDouble(signal.frequency)).append(" Hz");
    if (signal.shape != SignalShape::Silence) {
        text.append(" from ").append(formatFloat(signal.low)).append(" to ").append(formatFloat(signal.high));
    }
    return text;
}

std::string formatName(SampleFileFormat format) {
    switch (format) {
    case SampleFileFormat::Sound: return "WAV, 32-bit float";
    case SampleFileFormat::Raw: return "raw 32-bit floats";
    case SampleFileFormat::Csv: return "CSV";
    }
    return "";
}

// Options that only make sense together, or not together.
void checkCombinations(const ParsedArguments& parsed) {
    if (parsed.has(kIn) && parsed.has(kSignal)) {
        throw UsageError("give either --in FILE or --signal NAME, not both");
    }
    for (const std::string_view option : {kFreq, kRange, kSeed}) {
        if (parsed.has(option) && parsed.has(kIn)) {
            throw UsageError(std::string(option) + " shapes a generated signal, but --in reads a file; leave out " +
                             std::string(option));
        }
    }
    if (!parsed.has(kIn)) {
        for (const std::string_view option : {kInFormat, kChannel}) {
            if (parsed.has(option)) {
                throw UsageError(std::string(option) + " applies to --in FILE, which is not given; add --in or leave out " +
                                 std::string(option));
            }
        }
    }
    if (parsed.has(kFormat) && !parsed.has(kOut)) {
        throw UsageError("--format applies to --out FILE, which is not given; add --out or leave out --format");
    }
    if (parsed.has(kRows) && parsed.has(kOut)) {
        throw UsageError("--rows sets the table printed without --out; leave out one of them");
    }
}

// Everything the command line asks for, checked, with the input file read: all of it before
// the library is touched.
struct RenderRequest {
    SignalSettings signal;
    BlockOptions blocks;
    int rows = kDefaultRows;
    std::optional<std::string> listText;
    std::optional<std::string> outPath;
    SampleFileFormat outFormat = SampleFileFormat::Csv;
    std::optional<LoadedSamples> loaded;
    double rate = kDefaultRate;
    std::int64_t total = 0;
};

RenderRequest readRequest(const ParsedArguments& parsed) {
    checkCombinations(parsed);
    RenderRequest request;
    request.signal = parseSignal(parsed);
    request.blocks = parseBlocks(parsed.values(kBlock));
    if (const auto rows = parsed.value(kRows)) request.rows = wholeNumber(*rows, kRows, 1, kMaxRows);
    const int channel = parsed.value(kChannel) ? wholeNumber(*parsed.value(kChannel), kChannel, 1, 1024) : 1;
    request.listText = parsed.value(kList);
    if (request.listText) checkListText(*request.listText);

    request.outPath = parsed.value(kOut);
    if (request.outPath) {
        const bool toStandardOutput = *request.outPath == kStandardOutput;
        request.outFormat = parsed.value(kFormat) ? formatNamed(*parsed.value(kFormat), "--format")
                            : toStandardOutput    ? SampleFileFormat::Csv
                                                  : formatForOutput(*request.outPath);
        if (toStandardOutput && request.outFormat != SampleFileFormat::Csv) {
            throw UsageError("only CSV goes to standard output; write --out - without --format, or name a file");
        }
        requireSupported(request.outFormat, *request.outPath);
    }
    if (const auto inPath = parsed.value(kIn)) {
        const SampleFileFormat format =
            parsed.value(kInFormat) ? formatNamed(*parsed.value(kInFormat), "--in-format") : formatForInput(*inPath);
        request.loaded = readSampleFile(*inPath, format, channel);
    }
    const LoadedSamples* loaded = request.loaded ? &*request.loaded : nullptr;
    if (parsed.has(kRate)) {
        request.rate = positiveNumber(parsed, kRate, kDefaultRate, kMaxRate, "48000");
    } else if (loaded != nullptr && loaded->sampleRate) {
        request.rate = *loaded->sampleRate;
    }
    if (parsed.has(kSeconds) || loaded == nullptr) {
        const double samples = positiveNumber(parsed, kSeconds, kDefaultSeconds, INFINITY, "2.5") * request.rate;
        request.total = samples > static_cast<double>(kMaxSamples) ? kMaxSamples + 1
                                                                   : std::max<std::int64_t>(1, std::llround(samples));
    } else {
        request.total = static_cast<std::int64_t>(loaded->samples.size());
    }
    if (request.total > kMaxSamples) {
        throw UsageError("the render would be longer than the " + std::to_string(kMaxSamples) +
                         " samples the modules' clock counts; give a shorter --seconds");
    }
    return request;
}

int run(const ParsedArguments& parsed, const CommandIo& io) {
    RenderRequest request = readRequest(parsed);
    const double rate = request.rate;
    const std::int64_t total = request.total;

    const ModuleLibrary library(resolveLibraryPath(parsed.positionals()[0]));
    RenderPlan plan;
    plan.sampleRate = rate;
    plan.totalSamples = total;
    plan.blockSize = request.blocks.initial;
    for (const auto& [time, size] : request.blocks.changes) plan.blockChanges.push_back({time.sampleAt(rate), size});
    InstanceOptions options;
    options.userInterface = UserInterface::IfOffered;
    options.blockSize = plan.largestBlock();
    options.sampleRate = static_cast<float>(rate);
    options.logCapacity = 0;
    ModuleInstance instance(library, options);
    const PinRoles roles = findPinRoles(instance.pins(), instance.routes());
    plan.settings = parsePinAssignments(instance.pins(), parsed.values(kSet), library.displayName(), true);
    Renderer renderer(instance, library.displayName(), roles, plan);
    if (request.listText) {
        if (roles.listOutput < 0) {
            throw UsageError("\"" + library.displayName() + "\" has no list output to wire a list to; leave out --list");
        }
        instance.wireList(roles.listOutput, *request.listText);
    }

    std::unique_ptr<SampleSource> source;
    if (request.loaded) {
        source = std::make_unique<RecordedSamples>(std::move(request.loaded->samples));
    } else {
        source = std::make_unique<SignalGenerator>(request.signal, rate, total);
    }
    const std::string what = library.displayName() + ": " + describeSource(parsed, request.signal) + " into " +
                             pinLabel(instance.pins()[renderer.drivenPin()]) + ", " +
                             pinLabel(instance.pins()[renderer.recordedPin()]) + " recorded; " + std::to_string(total) +
                             " samples (" + formatDouble(static_cast<double>(total) / rate) + " s) at " +
                             formatDouble(rate) + " Hz in blocks of " + std::to_string(request.blocks.initial) +
                             (renderer.mode() == RenderMode::Control ? ", one value per block" : "");
    ProgressBar progress(io.err, io.errIsTerminal && !parsed.has(kNoProgress), total, "rendering");

    if (!request.outPath) {
        SampleTable table(total, request.rows, rate);
        renderer.run(*source, table, &progress);
        progress.finish();
        io.out << what << "\n\n";
        table.print(io.out);
        return static_cast<int>(kExitOk);
    }
    if (*request.outPath == kStandardOutput) {
        const std::unique_ptr<SampleSink> writer = makeCsvWriter(io.byteOut(), rate);
        renderer.run(*source, *writer, &progress);
        return static_cast<int>(kExitOk);
    }
    // Created only now, so that every mistake above leaves the file system alone.
    AtomicFile file(*request.outPath);
    const RenderSummary summary = [&] {
        const std::unique_ptr<SampleSink> writer =
            makeSampleWriter(request.outFormat, file.stream(), rate, *request.outPath);
        return renderer.run(*source, *writer, &progress);
    }();
    file.commit();
    progress.finish();
    io.out << what << "\nwrote " << summary.samples << " samples to '" << *request.outPath << "' ("
           << formatName(request.outFormat) << ")\n";
    return static_cast<int>(kExitOk);
}
} // namespace

int runRenderCommand(std::span<const std::string> arguments, const CommandIo& io) {
    return runCommand(kSyntax, arguments, io.out, io.err, [&](const ParsedArguments& parsed) {
        return run(parsed, io);
    });
}

const CommandSyntax& renderCommandSyntax() { return kSyntax; }

} // namespace host
