// Numbers read from and written for people: strict parsing (the whole text or nothing) and the
// shortest text that identifies a 32-bit float.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace host {

// A 32-bit float: decimal or hexadecimal notation, "inf", "nan", surrounding blanks allowed.
// Empty when the text is not one number or lies beyond the float range.
std::optional<float> parseFloat(std::string_view text);
// What a text typed as a 32-bit float is, when it is not one: every fault said as such.
enum class FloatFault { None, NotANumber, TooLarge, TooSmall };
struct FloatReading {
    float value = 0.0f; // when fault is None
    FloatFault fault = FloatFault::None;
};
// As parseFloat, but a number too close to 0 to be anything but 0 as a float (1e-50) is a
// fault too, and the answer says which fault it is.
FloatReading readFloat(std::string_view text);
// `"1e40" is beyond the 32-bit float range (its largest is 3.4028235e+38)`, for a message.
std::string describeFloatFault(std::string_view text, FloatFault fault);

// As parseFloat, in double precision.
std::optional<double> parseDouble(std::string_view text);
// A whole number, decimal or with "0x"; empty when it is not one or does not fit 64 bits.
std::optional<std::int64_t> parseInteger(std::string_view text);

// The fewest significant digits (at most nine) that read back as the same float: "2.7" for the
// float nearest 2.7, "1.4901161e-07" for 5 * 2^-25.
std::string formatFloat(float value);
// `digits` significant digits, for values people read rather than compare.
std::string formatDouble(double value, int digits = 6);

} // namespace host
