#include "PinNames.h"

#include <cstdio>

namespace host {

std::string directionName(PinDirection direction) {
    switch (direction) {
    case PinDirection::Input: return "input";
    case PinDirection::Output: return "output";
    case PinDirection::Property: return "property";
    }
    return "direction " + std::to_string(static_cast<int>(direction));
}

std::string dataTypeName(PinDataType type) {
    switch (type) {
    case PinDataType::List: return "list";
    case PinDataType::Boolean: return "boolean";
    case PinDataType::Audio: return "audio";
    case PinDataType::Float: return "float";
    case PinDataType::Integer: return "integer";
    }
    return "type " + std::to_string(static_cast<int>(type));
}

std::string flagsText(std::int32_t flags) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%05x", static_cast<unsigned>(flags));
    return text;
}

} // namespace host
