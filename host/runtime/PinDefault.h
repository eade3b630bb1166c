// A pin's default text as the host reads it, in one place: the whole text is one decimal number,
// with nothing around it (no blank, no '+', no unit). Float and audio pins read a finite 32-bit
// float; every other type reads a 32-bit integer, as an integer, so that 16777217 stays
// 16777217. Anything else, an empty text included, is no default. The value is as read: list
// values keep all 32 bits and booleans any number (PinStore::normalised narrows them).
#pragma once

#include <optional>
#include <string_view>

#include "PinTable.h"
#include "PinValue.h"

namespace host {

std::optional<PinValue> readPinDefault(PinDataType type, std::string_view text);

// The pin's default; none when it has no text or one that does not read.
std::optional<PinValue> pinDefault(const PinInfo& pin);

// The default as a float (an integer default converted), for the pins whose value is a sample.
float pinDefaultFloat(const PinInfo& pin, float otherwise);

} // namespace host
