/*
 * Implements `modhost render`. It checks and reads every option into a RenderRequest (the input
 * file is opened here), and only then loads the library and builds the ModuleInstance, a
 * RenderPlan and a Renderer. The Renderer pulls samples from a SampleSource, which is either the
 * streamed file or a generated signal. It pushes what it hears and records into one sink: a
 * SampleTable printed as text or JSON, a stream writer on standard output, a WAV spooled in a
 * temporary file and then copied out, or an AtomicFile committed only after the render succeeds.
 * Warnings about options that did nothing, and about timed changes that fell past the end, go to
 * standard error.
 */
#include "RenderCommand.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <istream>
#include <memory>
#include <optional>
#include <vector>

#include "AtomicFile.h"
#include "CommandLine.h"
#include "host/base/FilePath.h"
#include "host/base/JsonWriter.h"
#include "LibraryPath.h"
#include "ListItems.h"
#include "host/runtime/ModuleInstance.h"
#include "host/base/NumberText.h"
#include "PinAssignment.h"
#include "PinRoles.h"
#include "ProgressBar.h"
#include "Renderer.h"
#include "SampleFileFormat.h"
#include "SampleFileReader.h"
#include "SampleFileWriter.h"
#include "SampleTable.h"
#include "SignalGenerator.h"
#include "StreamedSamples.h"
#include "host/base/SafeText.h"

namespace host {
namespace {
// These strings are both the names kSyntax accepts and the keys every parsed.value/has/values
// lookup uses, so renaming one renames the option everywhere.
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
constexpr std::string_view kJson = "--json";
// Written as "schemaVersion" at the head of the --json document.
constexpr int kRenderSchemaVersion = 1;

constexpr double kDefaultRate = 44100.0;
constexpr double kDefaultSeconds = 1.0;
constexpr int kDefaultBlock = 1024;
// 1 << 20 is 1048576 samples, the upper bound each --block size is checked against.
constexpr int kMaxBlock = 1 << 20;
// Upper bound for --rate; the file's own rate is taken without this check.
constexpr double kMaxRate = 10'000'000.0;
constexpr std::int64_t kMaxSamples = INT32_MAX; // the modules' sample clock is 32 bits
constexpr int kDefaultRows = 16;
// Upper bound for --rows, checked by wholeNumberOption together with the lower bound 1.
constexpr int kMaxRows = 10'000;

// The long help. It is built once as a std::string plus a second run of literals, and it states
// behaviour of this file and of Renderer (timing of changes, block boundaries, pipe handling), so
// it must change when they do.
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
    "    .wav      WAV; to read, anything libsndfile knows (AIFF, RF64, W64, AU, CAF, ...);\n"
    "              written as mono 32-bit float, RF64 past 4 GiB\n"
    "    .raw .f32 raw little-endian 32-bit floats\n"
    "    .csv      text; render writes \"sample,seconds,input,output\" rows; reading takes the\n"
    "              last field of each row (fields split by ';', else tab, else ','), skips a\n"
    "              byte-order mark, blank and '#' rows, and a first row that is no number\n"
    "--in takes the file's sample rate unless --rate is given, and its length unless --seconds\n"
    "is; past the file's end the input is silent and announced as static. The file is read as\n"
    "the render goes. A file of several channels gives channel 1 unless --channel says.\n"
    "--in - reads standard input and --out - writes standard output, as CSV unless\n"
    "--in-format/--format says otherwise; from a pipe without --seconds the render runs to the\n"
    "end of the input. WAV through a pipe goes through a temporary file (its header needs\n"
    "seeking). An output file is written under a temporary name and renamed when complete, so\n"
    "a failed render leaves nothing half-written.\n"
    "\n"
    "Without --out, a table of --rows evenly spaced samples is printed. A progress bar appears\n"
    "on standard error when it is a terminal and the render takes a while.\n"
    "\n"
    "Examples:\n"
    "    modhost render \"Vintu Rescaler\" --signal ramp --range -3:13 --seconds 0.01\n"
    "    modhost render \"Vintu Rescaler\" --in voice.wav --out louder.wav --set \"High out=10\"\n"
    "    modhost render \"Vintu Rescaler\" --signal sine --block 256 --set \"High in=5@0.5s\" --out t.csv\n";

// The trailing true on --set and --block matches the "..." in the usage line; those are the two
// options read as lists through parsed.values.
const CommandSyntax kSyntax{
    "render",
    "render LIBRARY [--in FILE | --signal NAME] [--out FILE] [--set \"PIN=VALUE[@TIME]\"]... "
    "[--block N[@TIME]]... [--rate HZ] [--seconds S]",
    "Run a module over a signal, block by block, and write what comes out.",
    {
        {kIn, "FILE", "read the input signal from FILE, or from stdin with -"},
        {kInFormat, "FORMAT", "read FILE as wav, raw or csv, whatever its name"},
        {kChannel, "N", "the channel of a multi-channel FILE to use (default 1)"},
        {kSignal, "NAME", "generate the input: sine, ramp, noise, square, saw, step, silence"},
        {kFreq, "HZ", "frequency of sine, square and saw (default 440)"},
        {kRange, "LOW:HIGH", "the signal's two ends (default -1:1)"},
        {kSeed, "N", "seed of the noise signal (default 1)"},
        {kOut, "FILE", "write the output to FILE (.wav, .raw, .csv), or to stdout with -"},
        {kFormat, "FORMAT", "write wav, raw or csv, whatever the file's name"},
        {kSet, "PIN=VALUE[@TIME]", "set an input or property pin, from the start or at TIME", true},
        {kBlock, "N[@TIME]", "block size (default 1024), or a new block size from TIME on", true},
        {kRate, "HZ", "sample rate told to the module (default: the file's, else 44100)"},
        {kSeconds, "S", "length of the render (default: the file's, else 1)"},
        {kList, "TEXT", "wire a list (\"a=1,b,c\") to the module's list output"},
        {kRows, "N", "rows of the table printed without --out (default 16)"},
        {kNoProgress, "", "never show a progress bar"},
        {kJson, "", "print the summary and the table as one JSON document (without --out)"},
    },
    "LIBRARY",
    1,
    1,
    kDetails,
};

// --- reading option values ---------------------------------------------------------------

double positiveNumber(const ParsedArguments& parsed, std::string_view option, double fallback, double limit,
                      const char* example) {
    // An absent option returns the fallback unchecked, so the fallback itself must already lie
    // within (0, limit].
    const auto text = parsed.value(option);
    if (!text) return fallback;
    const auto value = parseDouble(*text);
    // Accepts only finite values in (0, limit]. For example, --rate 0 and --rate 2e7 both fail,
    // and the message then names the limit. With limit INFINITY no bound is mentioned.
    if (!value || !std::isfinite(*value) || *value <= 0.0 || *value > limit) {
        std::string bound = std::isfinite(limit) ? " and up to " + formatDouble(limit, 9) : "";
        throw UsageError(std::string(option) + " \"" + *text + "\" is not a number above 0" + bound + "; write it like " +
                         std::string(option) + " " + example);
    }
    return *value;
}

// The block sizes as typed. The times stay unconverted because the sample rate is settled only
// later in readRequest.
struct BlockOptions {
    int initial = kDefaultBlock;
    // Kept in command-line order; Renderer sorts them stably by sample.
    std::vector<std::pair<ChangeTime, int>> changes;
};

// Each size is range-checked before its '@' is looked at. Without '@', substr(0, npos) is the
// whole text. For example, "64@2s" becomes a change to 64 at 2 s. "512" given twice is refused,
// but two timed sizes at the same time are kept.
BlockOptions parseBlocks(const std::vector<std::string>& texts) {
    BlockOptions blocks;
    bool initialGiven = false;
    for (const std::string& text : texts) {
        const std::size_t at = text.find('@');
        // wholeNumberOption range-checks the size to 1..kMaxBlock before the '@' is examined.
        const int size = wholeNumberOption(kBlock, text.substr(0, at), 1, kMaxBlock);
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

// Starts from SignalSettings' defaults and overrides only what is given. --freq is validated even
// for shapes that ignore it; warnAboutIdleOptions reports that afterwards.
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
    // INFINITY removes the upper bound: any finite positive frequency passes.
    signal.frequency = positiveNumber(parsed, kFreq, signal.frequency, INFINITY, "440");
    if (const auto range = parsed.value(kRange)) std::tie(signal.low, signal.high) = rangeOption<float>(*range, false);
    if (const auto seed = parsed.value(kSeed)) {
        const auto value = parseInteger(*seed);
        // Negative seeds are refused before the cast, so the conversion to uint64_t never wraps.
        if (!value || *value < 0) throw UsageError("--seed \"" + *seed + "\" is not a whole number of 0 or more; write it like --seed 7");
        signal.seed = static_cast<std::uint64_t>(*value);
    }
    return signal;
}

// Builds the source phrase of the summary line and of the JSON "source" key. A file gives its path
// in quotes. A generated signal gives its name, then the frequency only for sine, square and saw,
// then the range for every shape but silence.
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

// The format wording in the "wrote ... samples" line. The empty string after the switch is reached
// only for a value outside the three enumerators.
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
    // --in-format and --channel are refused without --in, even though readRequest would simply
    // ignore them.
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
    if (parsed.has(kJson) && parsed.has(kOut)) {
        throw UsageError("--json prints the table that render shows without --out; leave out one of them");
    }
}

// Options that shape only some signals: given for another, they are said to do nothing.
void warnAboutIdleOptions(const ParsedArguments& parsed, const SignalSettings& signal, TextOut err) {
    if (parsed.has(kIn)) return; // refused above for a file
    const std::string shape(signalShapeName(signal.shape));
    const bool periodic = signal.shape == SignalShape::Sine || signal.shape == SignalShape::Square ||
                          signal.shape == SignalShape::Saw;
    // These only warn; the render still runs with the option ignored.
    if (parsed.has(kSeed) && signal.shape != SignalShape::Noise) {
        err << "modhost: warning: --seed seeds only the noise signal, so it does nothing for " << shape << '\n';
    }
    if (parsed.has(kFreq) && !periodic) {
        err << "modhost: warning: --freq sets only sine, square and saw, so it does nothing for " << shape << '\n';
    }
    if (parsed.has(kRange) && signal.shape == SignalShape::Silence) {
        err << "modhost: warning: --range does nothing for silence\n";
    }
}

// Timed changes at or after the last sample were never made: said so, rather than dropped.
void warnAboutChangesAfterTheEnd(const RenderPlan& plan, const PinTable& pins, const RenderSummary& summary,
                                 TextOut err) {
    // Formats a sample index both ways; for example, 66150 at 44100 Hz gives 1.5 s with its sample
    // number.
    const auto when = [&](std::int64_t sample) {
        return formatDouble(static_cast<double>(sample) / plan.sampleRate) + " s (sample " + std::to_string(sample) + ")";
    };
    const std::string end = "the render's end at " + when(summary.samples);
    for (const PinAssignment& setting : plan.settings) {
        const std::int64_t at = setting.at.sampleAt(plan.sampleRate);
        // Untimed settings are applied before the first block, so they are never late. A timed one
        // at exactly summary.samples is never reached, because Renderer applies audio changes only
        // below position + n and control changes only at a block start at or below the last
        // position.
        if (!setting.timed || at < summary.samples) continue;
        err << "modhost: warning: the change of " << pinLabel(pins[setting.pin]) << " to " << oneLine(setting.text) << " at "
            << when(at) << " comes after " << end << ", so it was not made\n";
    }
    for (const BlockSizeChange& change : plan.blockChanges) {
        // summary.samples is below plan.totalSamples when a pipe ended early, so changes planned
        // inside the requested length can also be reported here.
        if (change.atSample < summary.samples) continue;
        err << "modhost: warning: the block size " << change.size << " from " << when(change.atSample)
            << " comes after " << end << ", so it was not used\n";
    }
}

// "1024", or "1024, then 64" when the size changed.
std::string blockSizesText(const std::vector<int>& sizes) {
    std::string text;
    // The sizes come from RenderSummary as distinct values in order of first use, so a return to
    // an earlier size adds nothing. For example, 1024 then 64 then 1024 reads "1024, then 64".
    for (std::size_t i = 0; i < sizes.size(); ++i) text += (i == 0 ? "" : ", then ") + std::to_string(sizes[i]);
    return text;
}

// Everything the command line asks for, checked, with the input file opened: all of it before
// the library is touched.
struct RenderRequest {
    SignalSettings signal;
    BlockOptions blocks;
    int rows = kDefaultRows;
    std::optional<std::string> listText;
    std::optional<std::string> outPath;
    SampleFileFormat outFormat = SampleFileFormat::Csv;
    // Owned here until run moves it into StreamedSamples; null when the signal is generated.
    std::unique_ptr<SampleFileReader> input; // read as the render goes
    double rate = kDefaultRate;
    // Requested length in samples. When untilInputEnds is set it is only the ceiling, kMaxSamples.
    std::int64_t total = 0;
    bool untilInputEnds = false; // a pipe of unknown length without --seconds; total is the most
};

// The order matters. Option combinations come first, then pure parsing, then opening --in. The
// file's rate and length can only be read once it is open, so rate and total are settled last. Any
// UsageError here happens before the library is loaded or any output is created.
RenderRequest readRequest(const ParsedArguments& parsed, std::istream& standardInput) {
    checkCombinations(parsed);
    RenderRequest request;
    request.signal = parseSignal(parsed);
    request.blocks = parseBlocks(parsed.values(kBlock));
    if (const auto rows = parsed.value(kRows)) request.rows = wholeNumberOption(kRows, *rows, 1, kMaxRows);
    // The channel is 1-based and checked to 1..1024 here; whether the file has that many channels
    // is left to openSampleFile.
    const int channel = parsed.value(kChannel) ? wholeNumberOption(kChannel, *parsed.value(kChannel), 1, 1024) : 1;
    request.listText = parsed.value(kList);
    // The list text is checked now, although it is wired only after the instance exists.
    if (request.listText) checkListText(*request.listText);

    request.outPath = parsed.value(kOut);
    // Every spelling that namesStandardOutput accepts is folded into kStandardStream, so the
    // single comparison in run that selects standard output covers them all.
    if (request.outPath && namesStandardOutput(*request.outPath)) request.outPath = std::string(kStandardStream);
    if (request.outPath) {
        // An explicit --format wins over the format implied by the output name.
        request.outFormat = parsed.value(kFormat) ? formatNamed(*parsed.value(kFormat), "--format")
                                                  : formatForOutput(*request.outPath);
    }
    if (const auto inPath = parsed.value(kIn)) {
        const SampleFileFormat format =
            parsed.value(kInFormat) ? formatNamed(*parsed.value(kInFormat), "--in-format") : formatForInput(*inPath);
        request.input = openSampleFile(*inPath, format, channel, standardInput);
    }
    const SampleFileInfo* input = request.input ? &request.input->info() : nullptr;
    // Rate precedence: --rate, then the file's own rate if it reports one, then 44100.
    if (parsed.has(kRate)) {
        request.rate = positiveNumber(parsed, kRate, kDefaultRate, kMaxRate, "48000");
    } else if (input != nullptr && input->sampleRate) {
        request.rate = *input->sampleRate;
    }
    // Without a file, or with --seconds, the length is seconds times rate, rounded, and at least
    // 1. For example, 0.00001 s at 44100 Hz is 0.441, which rounds to 0 and becomes 1. Anything
    // over kMaxSamples becomes kMaxSamples + 1 before llround can overflow, so the check below
    // refuses it.
    if (parsed.has(kSeconds) || input == nullptr) {
        const double samples = positiveNumber(parsed, kSeconds, kDefaultSeconds, INFINITY, "2.5") * request.rate;
        request.total = samples > static_cast<double>(kMaxSamples) ? kMaxSamples + 1
                                                                   : std::max<std::int64_t>(1, std::llround(samples));
    } else if (input->frames) {
        request.total = *input->frames;
    } else {
        if (!request.outPath) {
            throw UsageError("the table printed without --out picks its rows from the render's length, which " +
                             std::string(*parsed.value(kIn) == kStandardStream ? "standard input" : "a pipe") +
                             " does not tell; give --seconds or --out");
        }
        request.total = kMaxSamples;
        request.untilInputEnds = true;
    }
    // Also catches a file whose reported frame count exceeds the 32-bit sample clock.
    if (request.total > kMaxSamples) {
        throw UsageError("the render would be longer than the " + std::to_string(kMaxSamples) +
                         " samples the modules' clock counts; give a shorter --seconds");
    }
    return request;
}

// Sound files need to seek to finish their header, which a pipe cannot: such an output is made
// in a temporary file and copied to standard output once complete.
void copyToStandardOutput(AtomicFile& finished, DocumentOut document) {
    // The spool is flushed before copyFromStart reads it back through the same stream, so the copy
    // includes everything the writer wrote.
    std::ostream& out = document.stream();
    std::iostream& file = finished.stream();
    file.flush();
    copyFromStart(file, out);
    if (!out.good()) {
        throw HostError("cannot write to standard output: writing failed (was the pipe closed?); check what reads it");
    }
}

// Runs one render. The library is loaded only after readRequest succeeds. The progress bar is
// finished before any summary or warning goes to standard error.
int run(const ParsedArguments& parsed, const CommandIo& io) {
    RenderRequest request = readRequest(parsed, io.in);
    if (request.input) {
        // The reader's notes are printed before the library loads, so they appear even if loading
        // fails.
        for (const std::string& note : request.input->info().notes) io.err << "modhost: " << note << "\n";
    }
    const double rate = request.rate;
    const std::int64_t total = request.total;

    const ModuleLibrary library(resolveLibraryPath(parsed.positionals()[0]));
    RenderPlan plan;
    plan.sampleRate = rate;
    plan.totalSamples = total;
    plan.untilInputEnds = request.untilInputEnds;
    plan.blockSize = request.blocks.initial;
    // Block-change times become samples at the final rate, the one the module is told.
    for (const auto& [time, size] : request.blocks.changes) plan.blockChanges.push_back({time.sampleAt(rate), size});
    InstanceOptions options;
    options.userInterface = UserInterface::IfOffered;
    // The instance's buffers are sized for the largest block ever used, which is what
    // Renderer::run checks against its capacity.
    options.blockSize = plan.largestBlock();
    options.sampleRate = static_cast<float>(rate);
    options.logCapacity = 0;
    ModuleInstance instance(library, options);
    const PinRoles roles = findPinRoles(instance.pins(), instance.routes());
    // --set texts are resolved against this instance's pins, so pin names and value types come
    // from the loaded module.
    plan.settings = parsePinAssignments(instance.pins(), parsed.values(kSet), library.displayName(), true);
    // The constructor throws if the module has nothing to drive, or if --set names the driven pin.
    Renderer renderer(instance, library.displayName(), roles, plan);
    if (request.listText) {
        // A negative listOutput means findPinRoles found no list output.
        if (roles.listOutput < 0) {
            throw UsageError("\"" + library.displayName() + "\" has no list output to wire a list to; leave out --list");
        }
        instance.wireList(roles.listOutput, *request.listText);
    }

    std::unique_ptr<SampleSource> source;
    if (request.input) {
        source = std::make_unique<StreamedSamples>(std::move(request.input));
    } else {
        // The generator is told the total length, which ramp and step need to place their course
        // over the whole render.
        source = std::make_unique<SignalGenerator>(request.signal, rate, total);
    }
    // What really happened, so only once the render has run: a pipe's length, the block sizes.
    const auto describe = [&](const RenderSummary& summary) {
        return oneLine(library.displayName()) + ": " + oneLine(describeSource(parsed, request.signal)) + " into " +
               pinLabel(instance.pins()[renderer.drivenPin()]) + ", " +
               pinLabel(instance.pins()[renderer.recordedPin()]) + " recorded; " + std::to_string(summary.samples) +
               " samples (" + formatDouble(static_cast<double>(summary.samples) / rate) + " s) at " +
               formatDouble(rate) + " Hz in blocks of " + blockSizesText(summary.blockSizes) +
               (renderer.mode() == RenderMode::Control ? ", one value per block" : "");
    };
    warnAboutIdleOptions(parsed, request.signal, io.err);
    // No bar for a render whose end nobody knows.
    ProgressBar progress(io.err, io.errIsTerminal && !parsed.has(kNoProgress) && !request.untilInputEnds, total,
                         "rendering");

    if (!request.outPath) {
        // The table spaces its rows over total samples. If a render stopped early the rows still
        // assume the planned length, which is why pipes without --seconds are refused in
        // readRequest.
        SampleTable table(total, request.rows, rate);
        const RenderSummary summary = renderer.run(*source, table, &progress);
        // Clears the bar's line on standard error before the warnings are written there.
        progress.finish();
        warnAboutChangesAfterTheEnd(plan, instance.pins(), summary, io.err);
        if (!parsed.has(kJson)) {
            io.out << describe(summary) << "\n\n";
            table.print(io.out);
            return static_cast<int>(kExitOk);
        }
        // Keys are written in a fixed order. drivenPin and recordedPin are raw pin names, whereas
        // the text summary uses pinLabel.
        JsonWriter json(io.document().stream());
        json.beginObject();
        json.key("schemaVersion");
        json.value(kRenderSchemaVersion);
        json.key("module");
        json.value(library.displayName());
        json.key("source");
        json.value(describeSource(parsed, request.signal));
        json.key("drivenPin");
        json.value(instance.pins()[renderer.drivenPin()].name);
        json.key("recordedPin");
        json.value(instance.pins()[renderer.recordedPin()].name);
        json.key("mode");
        json.value(renderer.mode() == RenderMode::Control ? "control" : "audio");
        json.key("sampleRate");
        json.value(rate);
        json.key("samples");
        json.value(summary.samples);
        json.key("blockSizes");
        json.beginArray();
        for (const int size : summary.blockSizes) json.value(size);
        json.endArray();
        json.key("processCalls");
        json.value(summary.processCalls);
        // The table appends its own keys inside the same top-level object.
        table.writeJson(json);
        json.endObject();
        json.finish();
        return static_cast<int>(kExitOk);
    }
    if (*request.outPath == kStandardStream) {
        // CSV and raw need no seeking, so they stream straight to standard output. The bar is
        // finished by its destructor when run returns.
        if (request.outFormat != SampleFileFormat::Sound) {
            const std::unique_ptr<SampleSink> writer = makeStreamWriter(request.outFormat, io.document().stream(), rate, "-");
            warnAboutChangesAfterTheEnd(plan, instance.pins(), renderer.run(*source, *writer, &progress), io.err);
            return static_cast<int>(kExitOk);
        }
        // A WAV header is completed by seeking, so the output goes to a fixed-name file in the
        // system temporary directory first.
        AtomicFile spool(utf8FromPath(std::filesystem::temp_directory_path() / "modhost-standard-output.wav"));
        {
            const std::unique_ptr<SampleSink> writer =
                makeSampleWriter(request.outFormat, spool.stream(), rate, spool.path());
            warnAboutChangesAfterTheEnd(plan, instance.pins(), renderer.run(*source, *writer, &progress), io.err);
        }
        // Clears the bar before the long copy to standard output.
        progress.finish();
        copyToStandardOutput(spool, io.document());
        return static_cast<int>(kExitOk);
    }
    // Created only now, so that every mistake above leaves the file system alone.
    AtomicFile file(*request.outPath);
    // The lambda scopes the writer so it is gone before commit; if run throws, commit is never
    // reached and the named file is never completed.
    const RenderSummary summary = [&] {
        const std::unique_ptr<SampleSink> writer =
            makeSampleWriter(request.outFormat, file.stream(), rate, *request.outPath);
        return renderer.run(*source, *writer, &progress);
    }();
    file.commit();
    progress.finish();
    warnAboutChangesAfterTheEnd(plan, instance.pins(), summary, io.err);
    // The summary goes to standard output only for file output; for --out - that stream carries
    // the samples themselves.
    io.out << describe(summary) << "\nwrote " << summary.samples << " samples to '" << oneLine(*request.outPath) << "' ("
           << formatName(request.outFormat) << ")\n";
    return static_cast<int>(kExitOk);
}
} // namespace

// runCommand parses the arguments against kSyntax and hands the result to run.
int runRenderCommand(std::span<const std::string> arguments, const CommandIo& io) {
    return runCommand(kSyntax, arguments, io, [&](const ParsedArguments& parsed) {
        return run(parsed, io);
    });
}

// Exposes the same syntax object that runRenderCommand parses with, so the help and the parser
// cannot disagree.
const CommandSyntax& renderCommandSyntax() { return kSyntax; }

} // namespace host
