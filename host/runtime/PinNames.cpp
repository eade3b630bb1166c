/*
 * Turns pin directions, data types and flag words into the fixed words that messages and tables
 * print, with a numbered fallback for any code outside the enums.
 */
#include "PinNames.h"

#include <cstdio>
#include <optional>

namespace host {

std::string directionName(PinDirection direction) {
    switch (direction) {
    case PinDirection::Input: return "input";
    case PinDirection::Output: return "output";
    case PinDirection::Property: return "property";
    }
    // Reached for a code outside the named directions; the number keeps that code visible in the
    // output.
    return "direction " + std::to_string(static_cast<int>(direction));
}

namespace {
struct DataTypeWords {
    const char* name;
    const char* value;
};

// Both word forms of a type come from one switch, so dataTypeName and dataTypeValue always agree
// on which codes are known.
std::optional<DataTypeWords> wordsFor(PinDataType type) {
    switch (type) {
    case PinDataType::List: return DataTypeWords{"list", "a list value"};
    case PinDataType::Boolean: return DataTypeWords{"boolean", "a boolean"};
    case PinDataType::Audio: return DataTypeWords{"audio", "audio"};
    case PinDataType::Float: return DataTypeWords{"float", "a float"};
    case PinDataType::Integer: return DataTypeWords{"integer", "an integer"};
    }
    return std::nullopt;
}
} // namespace

std::string dataTypeName(PinDataType type) {
    const auto words = wordsFor(type);
    return words ? words->name : "type " + std::to_string(static_cast<int>(type));
}

std::string dataTypeValue(PinDataType type) {
    const auto words = wordsFor(type);
    return words ? words->value : "a value of an unknown type";
}

std::string flagsText(std::int32_t flags) {
    char text[16];
    // %05x pads to at least five digits but never cuts: 0x400 gives "0x00400", and -1 cast to
    // unsigned gives "0xffffffff", which still fits the 16-byte buffer.
    std::snprintf(text, sizeof text, "0x%05x", static_cast<unsigned>(flags));
    return text;
}

} // namespace host
