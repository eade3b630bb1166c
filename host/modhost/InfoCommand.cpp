/*
 * Implements the info subcommand. runInfoCommand reads the arguments against kSyntax, resolves and
 * opens the library, and creates a ModuleInstance only when the library offers an audio-side
 * object, because the pin table and routes come from that instance. The results then take one of
 * two paths. The JSON path hands everything to printInfoJson as one object. The text path prints
 * the summary, the about text and the pin table, in that order. Both printers parse list pins with
 * parseListItems, so the text and JSON outputs show the same items.
 */
#include "InfoCommand.h"

#include <memory>

#include "CommandLine.h"
#include "host/base/JsonWriter.h"
#include "LibraryPath.h"
#include "ListItems.h"
#include "host/runtime/PinNames.h"
#include "TextTable.h"
#include "host/base/SafeText.h"

namespace host {
namespace {
// The same constant names the option in kSyntax and is tested with parsed.has, so the two always
// agree.
constexpr std::string_view kJson = "--json";
constexpr const char* kIndent = "  ";

// Pin names and default texts go through quotedLine so that, as the help text promises, trailing
// blanks stay visible.
std::string quotedText(const std::string& text) { return quotedLine(text); }

// Both kinds are always named, refused ones included; an audio-only library gives "audio side
// (kind 1), no user-interface side (kind 2 refused)".
std::string kindsText(const ObjectKinds& kinds) {
    std::string text = kinds.audio ? "audio side (kind 1)" : "no audio side (kind 1 refused)";
    text += kinds.userInterface ? ", user-interface side (kind 2)" : ", no user-interface side (kind 2 refused)";
    return text;
}

std::string plugText(const PinInfo& pin) {
    return pin.hasPlug() ? std::to_string(pin.plug) : "none (user-interface side)";
}

// Decides whether the flag legend is printed under the pin table. It returns true as soon as any
// pin carries at least one of the three flags the legend explains; pins with only other bits set
// do not trigger it.
bool hasFrameworkFlags(const PinTable& pins) {
    constexpr std::int32_t kActedOn = PinFlags::kRepeatLast | PinFlags::kGuiSide | PinFlags::kAlsoAudioSide;
    for (const PinInfo& pin : pins) {
        if ((pin.flags & kActedOn) != 0) return true;
    }
    return false;
}

// Indents each non-empty line and prints empty lines bare, so no line ends in blanks. Tracing
// "a\n\nb" gives "  a", "" and "  b". A trailing newline adds no extra line, because the loop
// stops once start reaches the size. An empty about text prints only the heading.
void printAbout(const std::string& about, TextOut out) {
    out << "About\n";
    std::size_t start = 0;
    while (start < about.size()) {
        std::size_t end = about.find('\n', start);
        if (end == std::string::npos) end = about.size();
        const std::string line = about.substr(start, end - start);
        out << (line.empty() ? "" : kIndent) << oneLine(line) << '\n';
        start = end + 1;
    }
}

// Passed to runCommand, which checks the arguments against it. infoCommandSyntax also returns it
// for the program's usage text.
const CommandSyntax kSyntax{
    "info",
    "info LIBRARY [--json]",
    "Show what a module library says about itself: its names and SDK version, the objects it\n"
    "creates, its about text, and its pins as the host sees them.",
    {
        {kJson, "", "print everything as one JSON object instead of tables"},
    },
    "LIBRARY",
    1,
    1,
    "LIBRARY is the path of a module library (.so here, .dll on Windows); a bare name such as\n"
    "zorlo_tarnel also finds zorlo_tarnel.so (or .dll) in the current folder or beside modhost.\n"
    "\n"
    "The pin table shows, per pin: its index, name (quoted: trailing blanks count), direction,\n"
    "data type, flags in hex, default text, and the plug the host gives it on the audio side\n"
    "(pins of the user-interface side get none). List pins show their items with the values\n"
    "the module reads from the item text.\n",
};
} // namespace

void printModuleSummary(const ModuleLibrary& library, const ObjectKinds& kinds, const PinTable& pins,
                        TextOut out) {
    out << oneLine(library.displayName()) << '\n';
    // The label column is at least 12 wide, so the values line up after "SDK version".
    TextTable table({{"", TextTable::Align::Left, 12}, {}}, kIndent);
    table.addRow({"file", oneLine(library.path())});
    table.addRow({"module id", quotedText(library.moduleId())});
    table.addRow({"SDK version", std::to_string(library.sdkVersion())});
    table.addRow({"objects", kindsText(kinds)});
    // When no instance was created, the table is empty and this reads "0, with 0 plugs on the
    // audio side".
    table.addRow({"pins", std::to_string(pins.size()) + ", with " + std::to_string(pins.plugCount()) +
                              " plugs on the audio side"});
    table.print(out);
}

void printPinTable(const PinTable& pins, const PinRoutes& routes, TextOut out) {
    using Align = TextTable::Align;
    TextTable table({{"#", Align::Right},
                     {"name", Align::Left},
                     {"direction", Align::Left},
                     {"data type", Align::Left},
                     {"flags", Align::Left},
                     {"default", Align::Left},
                     {"plug", Align::Left}},
                    kIndent);
    for (const PinInfo& pin : pins) {
        table.addRow({std::to_string(pin.index), quotedText(pin.name), directionName(pin.direction),
                      dataTypeName(pin.dataType), flagsText(pin.flags),
                      pin.defaultText ? quotedText(*pin.defaultText) : "none", plugText(pin)});
        // Only pins with list text get a note line under their row. A list text that parses to no
        // items says so, which keeps it apart from a pin that has no list text at all.
        if (pin.listText) {
            const std::vector<ListItem> items = parseListItems(*pin.listText);
            table.addNote("     items: " + (items.empty() ? std::string("none (empty list text)") : describeListItems(items)));
        }
    }
    table.print(out);
    // The legend follows the table only when hasFrameworkFlags finds a pin that needs it.
    if (hasFrameworkFlags(pins)) {
        out << "\n" << kIndent
            << "flags: 0x400 user-interface side (no plug unless 0x8000 is set too), 0x8000 also on the\n"
            << kIndent << "audio side, 0x8 the last pin repeats; the host passes every other bit through\n";
    }
    // Both route loops share this flag, so the heading appears once, and only if either loop
    // prints a route.
    bool heading = false;
    for (const PinInfo& pin : pins) {
        // A negative result means no audio-side pin feeds this one. Any other value is used
        // directly as an index into the same pin table.
        const int fed = routes.uiInputFedBy(pin.index);
        if (fed < 0) continue;
        if (!heading) out << "\n" << kIndent << "routes between the module's two objects:\n";
        heading = true;
        out << kIndent << kIndent << pinLabel(pin) << " (audio side) feeds " << pinLabel(pins[fed])
            << " (user-interface side)\n";
    }
    for (const PinInfo& pin : pins) {
        // Lists only pins that carry the user-interface flag and whose writes reach the audio
        // side, giving the plug they arrive on.
        if (!routes.uiWriteReachesAudio(pin.index) || (pin.flags & PinFlags::kGuiSide) == 0) continue;
        if (!heading) out << "\n" << kIndent << "routes between the module's two objects:\n";
        heading = true;
        out << kIndent << kIndent << pinLabel(pin) << " (written by the user-interface side) reaches the audio side as plug "
            << pin.plug << "\n";
    }
}

// Absent values are written as null rather than left out, so every pin object carries the same
// keys in the same order. "items" is always an array and is empty for pins without list text.
void printInfoJson(const ModuleLibrary& library, const ObjectKinds& kinds, const PinTable& pins,
                   const PinRoutes& routes, DocumentOut document) {
    JsonWriter json(document.stream());
    json.beginObject();
    json.key("file");
    json.value(library.path());
    json.key("displayName");
    json.value(library.displayName());
    json.key("moduleId");
    json.value(library.moduleId());
    json.key("sdkVersion");
    // The cast selects the 64-bit integer overload of value; flags are cast the same way below.
    json.value(static_cast<std::int64_t>(library.sdkVersion()));
    json.key("aboutText");
    json.value(library.aboutText());
    json.key("objectKinds");
    json.beginObject();
    json.key("audio");
    json.value(kinds.audio);
    json.key("userInterface");
    json.value(kinds.userInterface);
    json.endObject();
    json.key("plugCount");
    json.value(pins.plugCount());
    json.key("pins");
    json.beginArray();
    for (const PinInfo& pin : pins) {
        json.beginObject();
        json.key("index");
        json.value(pin.index);
        json.key("name");
        json.value(pin.name);
        json.key("direction");
        json.value(directionName(pin.direction));
        json.key("dataType");
        json.value(dataTypeName(pin.dataType));
        json.key("flags");
        json.value(static_cast<std::int64_t>(pin.flags));
        json.key("flagsHex");
        json.value(flagsText(pin.flags));
        json.key("defaultText");
        json.textOrNull(pin.defaultText);
        json.key("listText");
        json.textOrNull(pin.listText);
        json.key("items");
        writeListItems(json, pin.listText ? parseListItems(*pin.listText) : std::vector<ListItem>{});
        json.key("plug");
        if (pin.hasPlug()) {
            json.value(pin.plug);
        } else {
            json.null();
        }
        json.key("feedsPin");
        // "feedsPin" holds the index of the pin this one feeds, from the same uiInputFedBy lookup
        // the text table uses, or null.
        const int fed = routes.uiInputFedBy(pin.index);
        if (fed >= 0) {
            json.value(fed);
        } else {
            json.null();
        }
        json.endObject();
    }
    json.endArray();
    json.endObject();
    json.finish();
}

int runInfoCommand(std::span<const std::string> arguments, const CommandIo& io) {
    return runCommand(kSyntax, arguments, io, [&](const ParsedArguments& parsed) {
        // resolveLibraryPath returns the argument unchanged when nothing is found, so a missing
        // file is reported under the name the user gave.
        const ModuleLibrary library(resolveLibraryPath(parsed.positionals()[0]));
        const ObjectKinds kinds = offeredKinds(library);
        // Pins come from an audio-side object; a library without one still has its properties.
        std::unique_ptr<ModuleInstance> instance;
        // Only the audio-side object is created; the user-interface side is never instantiated
        // here.
        if (kinds.audio) {
            InstanceOptions options;
            options.logCapacity = 0;
            instance = std::make_unique<ModuleInstance>(library, options);
        }
        // These empties live as long as the lambda body, which keeps the pins and routes
        // references below valid without an instance.
        const PinTable noPins;
        const PinRoutes noRoutes;
        const PinTable& pins = instance ? instance->pins() : noPins;
        const PinRoutes& routes = instance ? instance->routes() : noRoutes;
        // The JSON path returns early and skips all of the text output.
        if (parsed.has(kJson)) {
            printInfoJson(library, kinds, pins, routes, io.document());
            return static_cast<int>(kExitOk);
        }
        printModuleSummary(library, kinds, pins, io.out);
        io.out << '\n';
        printAbout(library.aboutText(), io.out);
        io.out << "\nPins\n";
        // The test is on the instance, not on the pin count. A library with an audio object but
        // zero pins still gets an empty table instead of the "none" message.
        if (instance) {
            printPinTable(pins, routes, io.out);
        } else {
            io.out << kIndent << "none: pins are described by an audio-side object, which this library does not create\n";
        }
        return static_cast<int>(kExitOk);
    });
}

const CommandSyntax& infoCommandSyntax() { return kSyntax; }

} // namespace host
