/*
 * Parses a pin's default text into a PinValue. Types that hold a real are read as a float and all
 * others as a base-10 32-bit integer; in both cases the whole text must parse.
 */
#include "PinDefault.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace host {

std::optional<PinValue> readPinDefault(PinDataType type, std::string_view text) {
    const char* const first = text.data();
    const char* const last = text.data() + text.size();
    if (holdsReal(type)) {
        float value = 0.0f;
        // Unlike strtof: no locale, no blanks, no hexadecimal, and the whole text or nothing.
        const auto [end, error] = std::from_chars(first, last, value, std::chars_format::general);
        // "1.5x" fails because end stops short of last, "inf" fails the finiteness check, and an
        // out-of-range value reports an error.
        if (error != std::errc() || end != last || !std::isfinite(value)) return std::nullopt;
        return PinValue::ofFloat(value);
    }
    std::int32_t value = 0;
    // "2147483648" overflows the 32-bit integer and fails; " 5" and "+5" fail as well, because
    // from_chars accepts neither a blank nor a plus sign.
    const auto [end, error] = std::from_chars(first, last, value, 10);
    if (error != std::errc() || end != last) return std::nullopt;
    return PinValue::ofInteger(value);
}

std::optional<PinValue> pinDefault(const PinInfo& pin) {
    // A pin without default text has no default.
    if (!pin.defaultText) return std::nullopt;
    return readPinDefault(pin.dataType, *pin.defaultText);
}

float pinDefaultFloat(const PinInfo& pin, float otherwise) {
    const std::optional<PinValue> value = pinDefault(pin);
    if (!value) return otherwise;
    // An integer default is widened, so "3" yields 3.0f; a missing or unparsable default yields
    // `otherwise`.
    return holdsReal(pin.dataType) ? value->real : static_cast<float>(value->integer);
}

} // namespace host
