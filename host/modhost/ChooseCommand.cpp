/*
 * Implements the choose command. It parses the arguments, builds a ChoiceDriver for the named
 * library and the --list text, applies every --set, and passes each float through the driver to an
 * output. Floats come from the arguments, all parsed before the library loads, or else from
 * standard input line by line. ChoiceOutput fixes the call order: start, then add once per float,
 * then finish. ChoiceTable writes an optional header and then fixed-width rows; ChoiceJson writes
 * one document whose choices array opens in start and closes in finish.
 */
#include "ChooseCommand.h"

#include <istream>
#include <memory>
#include <ostream>
#include <sstream>

#include "ChoiceDriver.h"
#include "CommandLine.h"
#include "host/base/JsonWriter.h"
#include "LibraryPath.h"
#include "host/base/NumberText.h"
#include "SampleFileFormat.h"
#include "TextTable.h"
#include "host/base/SafeText.h"

namespace host {
namespace {
constexpr std::string_view kList = "--list";
constexpr std::string_view kSet = "--set";
constexpr std::string_view kNoHeader = "--no-header";
constexpr std::string_view kJson = "--json";
constexpr int kChoiceSchemaVersion = 1;
constexpr std::size_t kFloatWidth = 15; // "%.9g" of any float fits
constexpr std::size_t kValueWidth = 6;  // -32768

const CommandSyntax kSyntax{
    "choose",
    "choose LIBRARY --list TEXT [--set \"PIN=VALUE\"]... [--json] [FLOAT...]",
    "Drive a float-to-list module: each float goes to its float input, and one line shows the\n"
    "float, the list value that comes out, and that item's text.",
    {
        {kList, "TEXT", "the list wired to the module's list output, e.g. \"Off,Low,Mid=5,High=10\""},
        {kSet, "PIN=VALUE", "set a pin first, e.g. \"Choose by =Index\" or \"Rounding Mode=Round Up\"", true},
        {kNoHeader, "", "print only the rows"},
        {kJson, "", "write one JSON document: the module, list, settings and every choice"},
    },
    "LIBRARY",
    1,
    -1,
    "The floats come from the arguments or, when there are none, from standard input, one or\n"
    "more per line (blank lines and lines starting with '#' are skipped). Negative numbers are\n"
    "fine as arguments (-2.5); put -- before one that starts like an option (-- -inf).\n"
    "\n"
    "--list is a list text as the module reads it: items separated by ',', each optionally\n"
    "\"text=value\" (decimal, 0x hex, or octal with a leading 0); an item without a value takes\n"
    "the previous value plus 1. The module reads at most 999 characters of it.\n"
    "\n"
    "List pins in --set take an item's text or its value (\"Choose by =1\"); names may differ in\n"
    "case and surrounding blanks (\"choose by=index\"). Booleans take 1/0, true/false, on/off,\n"
    "yes/no. The item column shows (none) when no item of the list has the value that came out\n"
    "(choosing by value without \"Check For Valid Choice\" can give any number).\n"
    "\n"
    "Examples:\n"
    "    modhost choose zorlo_tarnel --list \"a=10,b=20,c=30\" --set \"Choose by =Index\" 0 1.2 7\n"
    "    seq 0 0.5 3 | modhost choose zorlo_tarnel --list \"Off,Low,Mid=5\" --set \"Rounding Mode=Round Up\"\n",
};

// `where` follows the fault's description: empty for arguments, " on line N of the input" for
// standard input.
float parseChoiceInput(const std::string& text, const std::string& where) {
    const FloatReading reading = readFloat(text);
    if (reading.fault != FloatFault::None) {
        throw UsageError(describeFloatFault(text, reading.fault) + where + "; give floats such as 2.5 or -1");
    }
    return reading.value;
}


// Where the choices go: a table for people or one JSON document for programs.
class ChoiceOutput {
public:
    virtual ~ChoiceOutput() = default;
    virtual void start(ChoiceDriver& driver, const std::string& listText) = 0;
    virtual void add(const Choice& choice) = 0;
    virtual void finish() {}
};

class ChoiceTable final : public ChoiceOutput {
public:
    // The float and value columns are right-aligned at fixed widths and the item column takes the
    // rest, so a row can be printed before later rows are known.
    ChoiceTable(TextOut stream, bool withHeader)
        : out(stream), header(withHeader),
          columns({{"", TextTable::Align::Right, kFloatWidth}, {"", TextTable::Align::Right, kValueWidth}, {}}) {}

    void start(ChoiceDriver& driver, const std::string& listText) override {
        // Without a header, start writes nothing and the output is rows only.
        if (!header) return;
        const PinTable& pins = driver.pins();
        out << oneLine(driver.moduleName()) << ": each float into " << pinLabel(pins[driver.roles().floatInput])
            << ", the choice out of " << pinLabel(pins[driver.roles().listOutput]) << "\n";
        out << "list: "
            << (driver.items().empty() ? "no items in \"" + oneLine(listText) + "\"" : describeListItems(driver.items()))
            << '\n';
        out << "settings: ";
        bool first = true;
        for (const int pin : driver.settingPins()) {
            // oneLine keeps each name and value on the single settings line.
            out << (first ? "" : ", ") << '"' << oneLine(pins[pin].name) << "\"=" << oneLine(driver.valueText(pin));
            first = false;
        }
        out << "\n\n" << columns.line({"float", "List", "item"}) << '\n';
    }
    // A person typing floats sees each row at once: the program's standard output goes line
    // by line to a terminal.
    void add(const Choice& choice) override {
        // The item text is quoted; "(none)" appears when no item has the value.
        out << columns.line({formatFloat(choice.input), std::to_string(choice.value),
                             choice.item != nullptr ? quotedLine(choice.item->text) : "(none)"})
            << '\n';
    }

private:
    TextOut out;
    bool header;
    TextTable columns; // fixed widths: each row goes out as it comes
};

class ChoiceJson final : public ChoiceOutput {
public:
    explicit ChoiceJson(DocumentOut document) : json(document.stream()) {}

    // Opens the top object and the choices array, which stay open until finish; add writes one
    // object per choice into that array.
    void start(ChoiceDriver& driver, const std::string& listText) override {
        const PinTable& pins = driver.pins();
        json.beginObject();
        json.key("schemaVersion");
        json.value(kChoiceSchemaVersion);
        json.key("module");
        json.value(driver.moduleName());
        json.key("floatInput");
        json.value(pins[driver.roles().floatInput].name);
        json.key("listOutput");
        json.value(pins[driver.roles().listOutput].name);
        json.key("listText");
        json.value(listText);
        json.key("items");
        writeListItems(json, driver.items());
        json.key("settings");
        json.beginObject();
        for (const int pin : driver.settingPins()) {
            json.key(pins[pin].name);
            json.value(driver.valueText(pin));
        }
        json.endObject();
        json.key("choices");
        json.beginArray();
    }
    void add(const Choice& choice) override {
        json.beginObject();
        json.key("float");
        json.value(choice.input);
        json.key("value");
        // The cast makes the value go out through JsonWriter's int overload as a plain number.
        json.value(static_cast<int>(choice.value));
        json.key("item");
        if (choice.item != nullptr) {
            json.value(choice.item->text);
        } else {
            // null here corresponds to the table's "(none)".
            json.null();
        }
        json.endObject();
    }
    void finish() override {
        // Closes the array and then the object, in reverse of the order in which start opened
        // them.
        json.endArray();
        json.endObject();
        json.finish();
    }

private:
    JsonWriter json;
};
} // namespace

int runChooseCommand(std::span<const std::string> arguments, const CommandIo& io) {
    return runCommand(kSyntax, arguments, io, [&](const ParsedArguments& parsed) {
        const auto listText = parsed.value(kList);
        if (!listText) {
            throw UsageError("choose needs --list TEXT, the list wired to the module's list output; add for example "
                             "--list \"Off,Low,Mid=5,High=10\"");
        }
        // A bad list fails here, before the library is loaded.
        checkListText(*listText);
        // Floats given as arguments are checked before anything runs.
        std::vector<float> inputs;
        const std::vector<std::string>& positionals = parsed.positionals();
        // Positional 0 is the library and the floats start at 1. All of them are parsed first, so
        // a bad float fails before the module loads or any row is printed.
        for (std::size_t i = 1; i < positionals.size(); ++i) inputs.push_back(parseChoiceInput(positionals[i], ""));

        const ModuleLibrary library(resolveLibraryPath(positionals[0]));
        ChoiceDriver driver(library, *listText);
        for (const PinAssignment& setting :
             parsePinAssignments(driver.pins(), parsed.values(kSet), library.displayName(), false)) {
            driver.set(setting);
        }
        if (parsed.has(kJson) && parsed.has(kNoHeader)) {
            // Rejected before start, so nothing is written for conflicting options.
            throw UsageError("--no-header shapes the table, but --json writes a document; leave out one of them");
        }
        std::unique_ptr<ChoiceOutput> output;
        if (parsed.has(kJson)) {
            output = std::make_unique<ChoiceJson>(io.document());
        } else {
            output = std::make_unique<ChoiceTable>(io.out, !parsed.has(kNoHeader));
        }
        output->start(driver, *listText);
        // Any float given as an argument means standard input is not read at all.
        if (positionals.size() > 1) {
            for (const float input : inputs) output->add(driver.choose(input));
            output->finish();
            return static_cast<int>(kExitOk);
        }
        std::string line;
        long number = 0;
        while (std::getline(io.in, line)) {
            ++number;
            // Only the first line can carry a byte-order mark.
            if (number == 1 && line.starts_with(kByteOrderMark)) line.erase(0, kByteOrderMark.size());
            // Drops the carriage return of CRLF line endings.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            const std::size_t start = line.find_first_not_of(" \t");
            // Lines that are empty, all blanks, or start with '#' after leading blanks are
            // skipped.
            if (start == std::string::npos || line[start] == '#') continue;
            for (char& c : line) {
                // Commas and semicolons count as separators, so "0,1.5; 3" gives three floats.
                if (c == ',' || c == ';') c = ' ';
            }
            std::istringstream words(line);
            std::string word;
            while (words >> word) {
                // Each word is parsed as it is reached, so a bad word throws after the rows before
                // it were already written.
                output->add(driver.choose(parseChoiceInput(word, " on line " + std::to_string(number) + " of the input")));
            }
        }
        output->finish();
        return static_cast<int>(kExitOk);
    });
}

// The same syntax object that runChooseCommand parses with.
const CommandSyntax& chooseCommandSyntax() { return kSyntax; }

} // namespace host
