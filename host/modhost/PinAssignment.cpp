/*
 * Turns --set arguments into PinAssignment values and applies them. parsePinAssignment splits
 * PIN=VALUE[@TIME] at the first '=' and the last '@'. findPinByName resolves the pin exactly or by
 * folded name, parsePinValue reads the value by data type, and parseChangeTime reads the time.
 * Every input error is thrown as UsageError with a message that suggests valid input. The stored
 * pin index only means something for the pin table it was parsed against, which is also the table
 * applyPinAssignment looks up on the instance.
 */
#include "PinAssignment.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "ListItems.h"
#include "host/base/NumberText.h"
#include "UsageError.h"

namespace host {
namespace {
constexpr char kTimeMark = '@';

// Trims blanks at both ends and lowercases byte by byte, keeping inner blanks: " Choose By "
// becomes "choose by".
std::string folded(const std::string& name) {
    std::size_t first = 0;
    std::size_t last = name.size();
    while (first < last && std::isspace(static_cast<unsigned char>(name[first]))) ++first;
    while (last > first && std::isspace(static_cast<unsigned char>(name[last - 1]))) --last;
    std::string out = name.substr(first, last - first);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

std::string pinNames(const PinTable& pins) {
    std::string names;
    for (const PinInfo& pin : pins) {
        if (!names.empty()) names += ", ";
        names += "\"" + pin.name + "\"";
    }
    return names;
}

// Folding makes the words case- and blank-insensitive, so " Yes" gives 1.
std::optional<std::int32_t> parseBoolean(const std::string& text) {
    const std::string word = folded(text);
    for (const char* yes : {"1", "true", "on", "yes"}) {
        if (word == yes) return 1;
    }
    for (const char* no : {"0", "false", "off", "no"}) {
        if (word == no) return 0;
    }
    return std::nullopt;
}

// Tries an exact item text, then a single folded match, then a number. For an item "5" with value
// 0, the text "5" gives 0 by the text before any number reading. Two items that fold alike count
// as no text match and fall through to the number.
std::int32_t parseListValue(const PinInfo& pin, const std::string& text) {
    const std::vector<ListItem> items = pin.listText ? parseListItems(*pin.listText) : std::vector<ListItem>{};
    for (const ListItem& item : items) {
        if (item.text == text) return item.value;
    }
    const ListItem* loose = nullptr;
    int matches = 0;
    for (const ListItem& item : items) {
        if (folded(item.text) == folded(text)) {
            loose = &item;
            ++matches;
        }
    }
    if (matches == 1) return loose->value;
    const auto number = parseInteger(text);
    // With no list, any 16-bit value is accepted, e.g. "-32768".
    if (items.empty()) {
        // No list to hold it against: any value the module keeps.
        if (number && *number >= INT16_MIN && *number <= INT16_MAX) return static_cast<std::int32_t>(*number);
        throw UsageError("\"" + text + "\" is not a value of " + pinLabel(pin) +
                         ", which has no items; give a value from -32768 to 32767");
    }
    if (number) {
        for (const ListItem& item : items) {
            if (item.value == *number) return item.value;
        }
    }
    throw UsageError("\"" + text + "\" is not an item of " + pinLabel(pin) + "; give one of its items " +
                     describeListItems(items) + ", by text or by value");
}

} // namespace

// The "ms" form is tested first because "250ms" also ends in 's'; it becomes 0.25 seconds. "ms"
// alone fails when "m" is read as a number. Sample counts go through parseInteger, so "0x100"
// means sample 256, and negatives are refused.
ChangeTime parseChangeTime(const std::string& text, const std::string& where) {
    const auto fail = [&]() {
        return UsageError("the time \"" + text + "\" in " + where +
                          " cannot be read; write it as 1.5s, 250ms or a sample number such as 66150");
    };
    ChangeTime time;
    if (text.size() > 2 && text.compare(text.size() - 2, 2, "ms") == 0) {
        time.unit = ChangeTime::Unit::Seconds;
        const auto value = parseDouble(text.substr(0, text.size() - 2));
        // parseDouble lets "inf" and "nan" through strtod, hence the finiteness test.
        if (!value || !std::isfinite(*value) || *value < 0) throw fail();
        time.amount = *value / 1000.0;
        return time;
    }
    if (text.size() > 1 && text.back() == 's') {
        time.unit = ChangeTime::Unit::Seconds;
        const auto value = parseDouble(text.substr(0, text.size() - 1));
        if (!value || !std::isfinite(*value) || *value < 0) throw fail();
        time.amount = *value;
        return time;
    }
    const auto samples = parseInteger(text);
    if (!samples || *samples < 0) throw fail();
    time.amount = static_cast<double>(*samples);
    return time;
}

// Seconds are rounded to the nearest sample: 1.5 s at 44100 gives 66150. NaN becomes 0, and the
// 2^63 bounds keep the cast inside the int64 range.
std::int64_t ChangeTime::sampleAt(double sampleRate) const {
    // Saturates: a time past the last 64-bit sample index would overflow the conversion.
    constexpr double kPastLastSample = 9223372036854775808.0; // 2^63
    const double at = unit == Unit::Samples ? amount : std::round(amount * sampleRate);
    if (std::isnan(at)) return 0;
    if (at >= kPastLastSample) return INT64_MAX;
    if (at <= -kPastLastSample) return INT64_MIN;
    return static_cast<std::int64_t>(at);
}

// An exact match wins even when other pins fold to the same name. Two or more folded matches with
// no exact one are an error, just like none.
int findPinByName(const PinTable& pins, const std::string& name, const std::string& moduleName) {
    const int exact = pins.find(name);
    if (exact >= 0) return exact;
    int found = -1;
    int matches = 0;
    for (const PinInfo& pin : pins) {
        if (folded(pin.name) == folded(name)) {
            found = pin.index;
            ++matches;
        }
    }
    if (matches == 1) return found;
    throw UsageError("\"" + moduleName + "\" has no pin \"" + name + "\"; its pins are " + pinNames(pins));
}

// Boolean and list values are stored as integers, which applyPinAssignment later sends through
// setInteger.
PinValue parsePinValue(const PinInfo& pin, const std::string& valueText) {
    switch (pin.dataType) {
    case PinDataType::Float:
    case PinDataType::Audio: {
        const FloatReading reading = readFloat(valueText);
        if (reading.fault != FloatFault::None) {
            throw UsageError(describeFloatFault(valueText, reading.fault) + ", but " + pinLabel(pin) +
                             " takes a 32-bit float; write it like 2.5 or -1e-3");
        }
        return PinValue::ofFloat(reading.value);
    }
    case PinDataType::Integer: {
        const auto value = parseInteger(valueText);
        if (!value || *value < INT32_MIN || *value > INT32_MAX) {
            throw UsageError("\"" + valueText + "\" is not a whole number, but " + pinLabel(pin) +
                             " takes a 32-bit integer; write it like 42 or -7");
        }
        return PinValue::ofInteger(static_cast<std::int32_t>(*value));
    }
    case PinDataType::Boolean: {
        const auto value = parseBoolean(valueText);
        if (!value) {
            throw UsageError("\"" + valueText + "\" is not a truth value, but " + pinLabel(pin) +
                             " is a boolean; write 1 or 0, true or false, on or off, yes or no");
        }
        return PinValue::ofInteger(*value);
    }
    case PinDataType::List:
        return PinValue::ofInteger(parseListValue(pin, valueText));
    }
    // Reached for any data type the switch does not handle.
    throw UsageError(pinLabel(pin) + " has a data type the host cannot set; leave it out of --set");
}

PinAssignment parsePinAssignment(const PinTable& pins, const std::string& argument, const std::string& moduleName,
                                 bool allowTime) {
    const std::size_t equals = argument.find('=');
    // The suggested example uses the argument when it names a pin, else the first non-output pin,
    // else plain PIN=VALUE.
    if (equals == std::string::npos) {
        std::string example = "PIN=VALUE";
        if (pins.find(argument) >= 0) {
            example = argument + "=VALUE";
        } else {
            for (const PinInfo& pin : pins) {
                if (pin.isOutput()) continue;
                example = pin.name + "=VALUE";
                break;
            }
        }
        throw UsageError("--set \"" + argument + "\" has no '='; write it as --set \"" + example + "\"");
    }
    PinAssignment assignment;
    assignment.pin = findPinByName(pins, argument.substr(0, equals), moduleName);
    const PinInfo& pin = pins[assignment.pin];
    if (pin.isOutput()) {
        throw UsageError(pinLabel(pin) + " is an output, which the module sets itself; --set only inputs and properties");
    }
    std::string valueText = argument.substr(equals + 1);
    // Splits at the last '@', so "Mode=a@b@2s" leaves the value "a@b" with the time "2s".
    const std::size_t at = valueText.rfind(kTimeMark);
    // Outside render an item text may hold an '@'; numbers never do.
    const bool timeMeant = allowTime || pin.dataType != PinDataType::List;
    if (at != std::string::npos && timeMeant) {
        if (!allowTime) {
            throw UsageError("--set \"" + argument + "\" gives a time after '@', but only render changes pins over "
                             "time; leave out the '@' part");
        }
        assignment.timed = true;
        assignment.at = parseChangeTime(valueText.substr(at + 1), "--set \"" + argument + "\"");
        valueText.erase(at);
    }
    assignment.value = parsePinValue(pin, valueText);
    // Keeps the value text with the time part removed.
    assignment.text = valueText;
    return assignment;
}

// Audio pins take setAudioConstant and float pins setFloat. Integer, boolean and list pins all
// take setInteger.
void applyPinAssignment(ModuleInstance& instance, const PinAssignment& assignment) {
    switch (instance.pins()[assignment.pin].dataType) {
    case PinDataType::Audio:
        instance.setAudioConstant(assignment.pin, assignment.value.real);
        break;
    case PinDataType::Float:
        instance.setFloat(assignment.pin, assignment.value.real);
        break;
    default:
        instance.setInteger(assignment.pin, assignment.value.integer);
        break;
    }
}

// Keeps the argument order and stops at the first argument that throws, returning nothing partial.
std::vector<PinAssignment> parsePinAssignments(const PinTable& pins, const std::vector<std::string>& arguments,
                                               const std::string& moduleName, bool allowTime) {
    std::vector<PinAssignment> assignments;
    for (const std::string& argument : arguments) {
        assignments.push_back(parsePinAssignment(pins, argument, moduleName, allowTime));
    }
    return assignments;
}

} // namespace host
