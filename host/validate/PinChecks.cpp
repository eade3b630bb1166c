// The pin table as dispatch 6 gives it: well-formed records written the same way whatever the
// caller preset, texts that stay put, nothing for pins that do not exist, and default and list
// texts a host can read.
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Checks.h"
#include "ListText.h"
#include "host/runtime/PinDefault.h"
#include "host/runtime/Host.h"
#include "framework/Opcodes.h"
#include "framework/PinProperties.h"

namespace host::checks {
namespace {
// The number of members in a pin record in wordsOf's order; the word loops and kWordNames are
// sized by it.
constexpr int kWords = 8;
// Preset into every word of a record, to see which words the module writes.
constexpr std::uint32_t kWordMark = 0xA5A5A5A5u;
// The index of reserved in wordsOf's order. A module must leave this word untouched in a preset
// record and zero in a cleared one.
constexpr int kReservedWord = 7;

// The eight words of a record in order, whatever their width on this platform.
using RecordWords = std::array<std::uint64_t, kWords>;

// Fills every member from the same 32-bit value: pointers take it as an address, and enums and
// integers take it as a signed 32-bit value. Each word therefore reads back as `word` through
// wordsOf until the module writes it.
PinProperties presetRecord(std::uint32_t word) {
    PinProperties props;
    const auto address = static_cast<std::uintptr_t>(word);
    const auto integer = static_cast<std::int32_t>(word);
    props.valuePtr = reinterpret_cast<void*>(address);
    props.direction = static_cast<PinDirection>(integer);
    props.dataType = static_cast<PinDataType>(integer);
    props.name = reinterpret_cast<const char*>(address);
    props.defaultText = reinterpret_cast<const char*>(address);
    props.listText = reinterpret_cast<const char*>(address);
    props.flags = integer;
    props.reserved = integer;
    return props;
}

// Widens each member to 64 bits so that records compare word by word whatever the pointer width.
// Integers pass through uint32 first, so a preset integer reads back as the same unsigned value as
// kWordMark instead of being sign-extended.
RecordWords wordsOf(const PinProperties& props) {
    const auto address = [](const void* p) {
        return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(p));
    };
    const auto integer = [](std::int32_t v) {
        return static_cast<std::uint64_t>(static_cast<std::uint32_t>(v));
    };
    return {address(props.valuePtr),
            integer(static_cast<std::int32_t>(props.direction)),
            integer(static_cast<std::int32_t>(props.dataType)),
            address(props.name),
            address(props.defaultText),
            address(props.listText),
            integer(props.flags),
            integer(props.reserved)};
}

// An audio-side object made only to be asked about its pins, opened and closed on the way out.
class DescribedObject {
public:
    // requireAudioObject comes before makeModule. quiet is declared before made, so it exists
    // before made is assigned and is destroyed after made closes.
    explicit DescribedObject(CheckContext& context) {
        context.requireAudioObject();
        made = context.library().makeModule(ModuleKind::Audio, &Host::entry, &quiet);
    }

    // Asks for pin `pin`, passing the record's address as the dispatch's pointer argument; the
    // answer is the dispatch's result unchanged.
    HostResult describe(int pin, PinProperties& record) {
        return made.dispatch(AudioDispatch::GetPinProperties, pin, 0, &record);
    }

private:
    Host quiet;
    ModuleObject made; // opened and closed when it goes
};

// Names in wordsOf's order, indexed by word number in failure messages.
const char* const kWordNames[kWords] = {"valuePtr",    "direction", "dataType", "name",
                                        "defaultText", "listText",  "flags",    "reserved"};

std::string pinNamed(int index) { return "pin " + std::to_string(index); }

bool knownDirection(PinDirection direction) {
    return direction == PinDirection::Input || direction == PinDirection::Output ||
           direction == PinDirection::Property;
}

// Codes 0 to 8 exist; only 0, 4, 5, 6 and 8 have a value member the host knows.
bool knownDataType(PinDataType type) {
    const auto code = static_cast<std::int32_t>(type);
    // Accepts 0 through 8 inclusive, so -1 and 9 fail.
    return code >= 0 && code <= 8;
}

// Holds the three text pointers. The defaulted == compares addresses, not characters, so equal
// strings stored at different places count as different.
struct TextWords {
    const char* name;
    const char* defaultText;
    const char* listText;
    bool operator==(const TextWords&) const = default;
};

TextWords textsOf(const PinProperties& props) { return {props.name, props.defaultText, props.listText}; }

// Why a default text does not suit its pin; empty when it does. Read as the host reads it.
std::string defaultTextProblem(const PinInfo& pin, const std::string& text) {
    // The text is parsed once by readPinDefault. value is 0 when parsing fails, and each case
    // tests read before relying on value.
    const std::optional<PinValue> read = readPinDefault(pin.dataType, text);
    const std::int32_t value = read ? read->integer : 0;
    switch (pin.dataType) {
    case PinDataType::Float:
    case PinDataType::Audio:
        return read ? "" : "is no finite number";
    case PinDataType::Integer:
        return read ? "" : "is no 32-bit integer";
    case PinDataType::Boolean:
        return read && (value == 0 || value == 1) ? "" : "is neither \"0\" nor \"1\"";
    case PinDataType::List: {
        // List values must fit in 16 bits, so 40000 fails even though it parses as a 32-bit
        // integer.
        if (!read || value < INT16_MIN || value > INT16_MAX) return "is no 16-bit list value";
        // Without a list text, or with one that listTexts reports as malformed, any 16-bit value
        // passes here, and the list text's own problem is reported only by listTexts.
        if (!pin.listText) return "";
        const ListItems items = readListText(*pin.listText);
        if (!items.problem.empty()) return "";
        // For example, with list values 0, 2 and 5, a default of 2 passes, while a default of 3
        // fails with all three values in the message.
        for (std::int32_t item : items.values) {
            if (item == value) return "";
        }
        return "is none of the list's values (" + joinValues(items.values) + ")";
    }
    }
    return ""; // a data type whose texts the host does not read
}
} // namespace

// Walks pins from 0 until dispatch 6 answers 0, describing each pin twice: once into a zeroed
// record and once into one preset with kWordMark. Equal answers and equal written words show that
// the module writes the same record whatever the caller left in it.
void pinRecords(CheckContext& context) {
    DescribedObject object(context);
    std::vector<PinProperties> described;
    for (int index = 0;; ++index) {
        // Reached only after kMaxPins pins have all answered 1, so a module that never answers 0
        // cannot keep the loop going for ever.
        if (index == PinTable::kMaxPins) {
            fail("the module describes more than " + std::to_string(PinTable::kMaxPins) +
                 " pins; dispatch 6 must answer 0 past the last pin");
        }
        PinProperties cleared{};
        PinProperties preset = presetRecord(kWordMark);
        const HostResult answerCleared = object.describe(index, cleared);
        const HostResult answerPreset = object.describe(index, preset);
        const RecordWords clearedWords = wordsOf(cleared);
        const RecordWords presetWords = wordsOf(preset);
        if (answerCleared != answerPreset) {
            fail(pinNamed(index) + " answered " + std::to_string(answerCleared) +
                 " for a cleared record and " + std::to_string(answerPreset) + " for a preset one");
        }
        // 0 ends the table; it is acted on only after both answers have been found equal.
        if (answerCleared == 0) break;
        if (answerCleared != 1)
            fail(pinNamed(index) + " answered " + std::to_string(answerCleared) + " instead of 1");
        for (std::size_t word = 0; word < kWords; ++word) {
            // A word still holding the mark counts as untouched, so a word the module writes with
            // exactly that value is treated as left alone.
            const bool leftAlone = presetWords[word] == kWordMark;
            if (word == kReservedWord && (!leftAlone || clearedWords[word] != 0)) {
                fail(pinNamed(index) + " wrote word 7 (reserved), which is the host's");
            }
            // For example, a module that writes name into both records gives word 3 the same
            // address twice and passes, while one that writes flags as 1 into one record and 0
            // into the other fails.
            if (!leftAlone && presetWords[word] != clearedWords[word]) {
                fail(pinNamed(index) + " wrote word " + std::to_string(word) + " (" + kWordNames[word] +
                     ") differently into a preset record than into a cleared one");
            }
        }
        // The checks below read the cleared record, where a member the module did not write stays
        // zero or null, so a pin that never sets its name fails the name test.
        const PinProperties& props = cleared;
        if (!knownDirection(props.direction)) {
            fail(pinNamed(index) + " has direction " + std::to_string(static_cast<int>(props.direction)) +
                 "; directions are 0 (input), 1 (output) and 3 (property)");
        }
        if (!knownDataType(props.dataType)) {
            fail(pinNamed(index) + " has data type " + std::to_string(static_cast<int>(props.dataType)) +
                 "; data types are 0 to 8");
        }
        if (props.name == nullptr || props.name[0] == '\0') fail(pinNamed(index) + " has no name");
        // Only list pins may carry a list text; a null listText is allowed for any data type.
        if (props.listText != nullptr && props.dataType != PinDataType::List) {
            fail(pinNamed(index) + " \"" + props.name + "\" has a list text but is not a list pin");
        }
        // Kept by value, because its text pointers are compared again below and its flags are
        // counted.
        described.push_back(props);
    }
    if (described.empty()) fail("the module describes no pin at all (dispatch 6 answers 0 for pin 0)");

    // Static constants of the library: the same addresses again, and from another object too.
    {
        // A second object of the same library. Each pin's texts must come back at the addresses
        // recorded above, both from the first object asked again and from this one.
        DescribedObject another(context);
        for (std::size_t i = 0; i < described.size(); ++i) {
            const int index = static_cast<int>(i);
            PinProperties again{};
            object.describe(index, again);
            PinProperties fromAnother{};
            another.describe(index, fromAnother);
            const TextWords before = textsOf(described[i]);
            if (!(textsOf(again) == before) || !(textsOf(fromAnother) == before)) {
                fail(pinNamed(index) + " \"" + described[i].name +
                     "\" hands out its texts from different addresses; texts are static constants of the "
                     "library");
            }
        }
    }
    int plugs = 0;
    for (const PinProperties& props : described) {
        // Whether a pin counts as a plug is decided from its flags alone.
        if (hasAudioSidePlug(props.flags)) ++plugs;
    }
    context.note(std::to_string(described.size()) + " pins, " + std::to_string(plugs) + " plugs");
}

void pinsOutOfRange(CheckContext& context) {
    // count comes from the host's pin table, so every index from count upward lies past the last
    // pin.
    const int count = context.pins().size();
    DescribedObject object(context);
    // Negative indices, the first few indices past the end, and the extremes of int.
    const int indices[] = {-1, -2, -100, INT_MIN, count, count + 1, count + 100, 100000, INT_MAX};
    for (int index : indices) {
        // Each index is tried with two presets, 0 and the mark, and any word the dispatch writes
        // must differ from at least one of them.
        for (std::uint32_t preset : {0u, kWordMark}) {
            PinProperties record = presetRecord(preset);
            const HostResult answer = object.describe(index, record);
            if (answer != 0)
                fail(pinNamed(index) + " answered " + std::to_string(answer) + "; the module has " +
                     std::to_string(count) + " pins");
            const RecordWords words = wordsOf(record);
            for (std::size_t word = 0; word < kWords; ++word) {
                // Any word that differs from its preset means the dispatch wrote into the record
                // of a pin that does not exist, even if it answered 0.
                if (words[word] != preset) {
                    fail(pinNamed(index) + " does not exist but dispatch 6 wrote word " +
                         std::to_string(word) + " (" + kWordNames[word] + ") of the record");
                }
            }
        }
    }
}

void defaultTexts(CheckContext& context) {
    int checked = 0;
    for (const PinInfo& pin : context.pins()) {
        // Pins without a default text are skipped and not counted in the note.
        if (!pin.defaultText) continue;
        ++checked;
        const std::string problem = defaultTextProblem(pin, *pin.defaultText);
        if (!problem.empty())
            fail(pinLabel(pin) + ": its default text \"" + *pin.defaultText + "\" " + problem);
    }
    context.note(std::to_string(checked) + " default texts");
}

void listTexts(CheckContext& context) {
    int checked = 0;
    for (const PinInfo& pin : context.pins()) {
        // Pins without a list text are skipped and not counted in the note.
        if (!pin.listText) continue;
        ++checked;
        const ListItems items = readListText(*pin.listText);
        if (!items.problem.empty())
            fail(pinLabel(pin) + ": its list text \"" + *pin.listText + "\" " + items.problem);
    }
    context.note(std::to_string(checked) + " list texts");
}

} // namespace host::checks
