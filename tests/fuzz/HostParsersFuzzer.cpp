// The host's own readers of what people type and the files they give: numbers, list texts,
// command lines, change times, pin assignments, raw and CSV sample files. Each either gives a
// result or throws the host's one-sentence error; besides the sanitizers, results are checked
// where there is something to check them against: numbers read back what the host writes,
// and the host reads a list text exactly as the module does.
#include <fuzzer/FuzzedDataProvider.h>

#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "FuzzLibraries.h"
#include "float_to_list/ChoiceList.h"
#include "framework/GuiModuleBase.h"
#include "framework/Opcodes.h"
#include "host/modhost/CommandLine.h"
#include "host/loader/HostError.h"
#include "host/loader/ModuleObject.h"
#include "host/modhost/ListItems.h"
#include "host/base/NumberText.h"
#include "host/modhost/PinAssignment.h"
#include "host/runtime/ListTextAnswer.h"
#include "host/runtime/PinTable.h"
#include "host/runtime/Host.h"
#include "host/modhost/SampleFileReader.h"

namespace {

// Sends each fuzz input to one of eight host readers, chosen by the first value taken from the
// provider, and gives that reader the rest of the input. Each reader either returns a result or
// throws a host UsageError or HostError, which is caught; any other exception escapes and is
// reported. Results are compared where something can check them: formatted numbers must parse
// back, and an ASCII list text the host accepts must give the module's ChoiceList the same items.
// The pin tables and the sample-file path are built once at start-up, not per input.
enum class Reader {
    Float,
    Double,
    Integer,
    ListText,
    CommandLine,
    ChangeTime,
    PinAssignment,
    SampleFile,
    kMaxValue = SampleFile
};

// Every change time and timed assignment is converted at a common rate, at 1 and at a high rate.
constexpr double kSampleRates[] = {44100.0, 1.0, 192000.0};

// Only accepted texts are round-tripped. Non-NaN values are compared bit for bit, so -0.0 must
// come back with its sign. For NaN only NaN-ness and sign are checked, not the payload.
void readFloat(const std::string& text) {
    const auto value = host::parseFloat(text);
    if (!value) return;
    // What the host prints, it reads back to the same float.
    const auto back = host::parseFloat(host::formatFloat(*value));
    FUZZ_CHECK(back.has_value());
    if (std::isnan(*value)) {
        FUZZ_CHECK(std::isnan(*back) && std::signbit(*back) == std::signbit(*value));
    } else {
        FUZZ_CHECK(std::bit_cast<std::uint32_t>(*back) == std::bit_cast<std::uint32_t>(*value));
    }
}

// Doubles are only required to parse again after formatting with 17 digits; their bits are not
// compared.
void readDouble(const std::string& text) {
    const auto value = host::parseDouble(text);
    if (value) FUZZ_CHECK(host::parseDouble(host::formatDouble(*value, 17)).has_value());
}

// The optional comparison needs the decimal text from to_string to give back the same value,
// whatever spelling the input used.
void readInteger(const std::string& text) {
    const auto value = host::parseInteger(text);
    if (value) FUZZ_CHECK(host::parseInteger(std::to_string(*value)) == value);
}

// The module's reading of a list text, through a host that answers request 17 with it.
struct ListTextHost {
    std::u16string text;
    // The index is ignored, so any pin gets the text. answerListText handles both the size query
    // and the fill.
    static HostResult MODULE_ABI callback(ModuleHandle* handle, int opcode, int, int value,
                                          void* ptr, float) {
        const auto* self = static_cast<const ListTextHost*>(host::ModuleObject::hostHandleOf(handle));
        if (self == nullptr || opcode != static_cast<int>(GuiHostRequest::ListText)) return 0;
        return host::answerListText(self->text, value, ptr);
    }
};

// The host's parser and describer run on every input. The module comparison runs only when
// checkListText accepts the text and every byte is ASCII and non-zero.
void readListText(const std::string& text) {
    const std::vector<host::ListItem> items = host::parseListItems(text);
    (void)host::describeListItems(items);
    bool fitsModule = true;
    try {
        host::checkListText(text);
    } catch (const host::UsageError&) {
        fitsModule = false;
    }
    // Where every character is ASCII the module sees the same bytes: the same items.
    const bool ascii = std::all_of(text.begin(), text.end(),
                                   [](char c) { return c != '\0' && static_cast<unsigned char>(c) < 0x80; });
    if (!fitsModule || !ascii) return;
    // Widening each char to one UTF-16 unit is exact here only because every byte is below 0x80.
    ListTextHost listHost{std::u16string(text.begin(), text.end())};
    GuiModuleBase module(&ListTextHost::callback, &listHost);
    ChoiceList list;
    list.loadFromHost(module, 4);
    // When the host finds no items, the module must hold exactly its single placeholder entry.
    if (items.empty()) {
        FUZZ_CHECK(list.count() == 1 && list.itemTexts()[0] == ChoiceList::kPlaceholderText);
        return;
    }
    FUZZ_CHECK(static_cast<std::size_t>(list.count()) == items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        FUZZ_CHECK(list.itemTexts()[i] == items[i].text);
        FUZZ_CHECK(list.itemValues()[i] == items[i].value);
    }
}

void readCommandLine(const std::string& text) {
    static const host::CommandSyntax syntax{
        "render",
        "render LIBRARY [options]",
        "renders a signal through a module",
        {{"--out", "FILE", "where the samples go", false},
         {"--set", "PIN=VALUE[@TIME]", "a pin value", true},
         {"--quiet", "", "no progress", false}},
        "LIBRARY",
        0,
        2,
        ""};
    std::vector<std::string> arguments;
    std::istringstream lines(text);
    // Each input line becomes one argument, so an empty line gives an empty argument, while a
    // final newline adds none.
    for (std::string line; std::getline(lines, line);) arguments.push_back(line);
    try {
        const host::ParsedArguments parsed = host::parseArguments(syntax, arguments);
        // A help request is exempt from the limit on positionals.
        if (!parsed.helpRequested()) FUZZ_CHECK(parsed.positionals().size() <= 2);
        (void)parsed.values("--set");
        (void)parsed.value("--out");
    } catch (const host::UsageError&) {
    }
    (void)host::helpText(syntax);
}

void readChangeTime(const std::string& text) {
    try {
        const host::ChangeTime time = host::parseChangeTime(text, "--set");
        for (const double rate : kSampleRates) (void)time.sampleAt(rate);
    } catch (const host::UsageError&) {
    }
}

// The pins of both modules, as their audio-side objects describe them.
const std::vector<host::PinTable>& modulePins() {
    static const std::vector<host::PinTable> tables = [] {
        std::vector<host::PinTable> read;
        for (const host::ModuleLibrary* library : {&fuzz::rescalerLibrary(), &fuzz::floatToListLibrary()}) {
            // Closed again at once, which opens it first: the quiet host answers what it asks.
            host::Host quiet;
            const host::ModuleObject made = library->makeChecked(ModuleKind::Audio, &host::Host::entry, &quiet);
            // Index 0 is the rescaler's table and index 1 the float-to-list module's, which
            // readPinAssignment picks between.
            read.push_back(host::PinTable::read(made, library->displayName()));
        }
        return read;
    }();
    return tables;
}

void readPinAssignment(FuzzedDataProvider& in) {
    const host::PinTable& pins = modulePins()[in.ConsumeBool() ? 1 : 0];
    const bool allowTime = in.ConsumeBool();
    try {
        const host::PinAssignment assignment =
            host::parsePinAssignment(pins, in.ConsumeRemainingBytesAsString(), "module", allowTime);
        // A parsed assignment must name a pin of the chosen table.
        FUZZ_CHECK(pins.contains(assignment.pin));
        if (assignment.timed) {
            // A timed result is allowed only when times were permitted.
            FUZZ_CHECK(allowTime);
            for (const double rate : kSampleRates) (void)assignment.at.sampleAt(rate);
        }
    } catch (const host::UsageError&) {
    }
}

// One file per fuzzing process, rewritten for every input and removed at exit.
const std::string& sampleFilePath() {
    // The process id in the name gives each parallel fuzzing process its own file.
    static const std::string path =
        (std::filesystem::temp_directory_path() /
         ("fuzz_host_parsers." + std::to_string(getpid()) + ".in"))
            .string();
    return path;
}

void readSampleFile(FuzzedDataProvider& in) {
    const std::string& path = sampleFilePath();
    const host::SampleFileFormat format =
        in.ConsumeBool() ? host::SampleFileFormat::Raw : host::SampleFileFormat::Csv;
    const int channel = in.ConsumeIntegralInRange(0, 3);
    const std::string bytes = in.ConsumeRemainingBytesAsString();
    // If the file can't be opened, the reader still runs on whatever is at the path, and a
    // HostError is expected.
    if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
    try {
        const host::LoadedSamples loaded = host::readSampleFile(path, format, channel);
        FUZZ_CHECK(loaded.channels >= 1);
        // Raw data is 4 bytes per sample, so a 10-byte input can't yield a whole number of samples
        // and must throw rather than return.
        if (format == host::SampleFileFormat::Raw) FUZZ_CHECK(loaded.samples.size() * 4 == bytes.size());
    } catch (const host::HostError&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Building the pin tables here loads both libraries before the first input.
    modulePins();
    // The path is built before atexit is called, so it is destroyed only after the removal handler
    // has run.
    sampleFilePath();
    std::atexit([] { std::remove(sampleFilePath().c_str()); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    // Readers given the provider take their own choices from it; the others get all remaining
    // bytes as one text.
    switch (in.ConsumeEnum<Reader>()) {
    case Reader::Float: readFloat(in.ConsumeRemainingBytesAsString()); break;
    case Reader::Double: readDouble(in.ConsumeRemainingBytesAsString()); break;
    case Reader::Integer: readInteger(in.ConsumeRemainingBytesAsString()); break;
    case Reader::ListText: readListText(in.ConsumeRemainingBytesAsString()); break;
    case Reader::CommandLine: readCommandLine(in.ConsumeRemainingBytesAsString()); break;
    case Reader::ChangeTime: readChangeTime(in.ConsumeRemainingBytesAsString()); break;
    case Reader::PinAssignment: readPinAssignment(in); break;
    case Reader::SampleFile: readSampleFile(in); break;
    }
    return 0;
}
