// Words for pin directions and data types, as people read them in tables and JSON.
#pragma once

#include <string>

#include "framework/PinProperties.h"

namespace host {

// "input", "output", "property"; "direction N" for a code the format does not define.
std::string directionName(PinDirection direction);
// "list", "boolean", "audio", "float", "integer"; "type N" for any other code.
std::string dataTypeName(PinDataType type);
// What a pin of the type holds, in a sentence: "a list value", "a boolean", "audio", "a float",
// "an integer"; "a value of an unknown type" for any other code.
std::string dataTypeValue(PinDataType type);
// Flags as "0x20400": five hex digits, enough for every bit the modules use.
std::string flagsText(std::int32_t flags);

} // namespace host
