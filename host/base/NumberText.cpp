/*
 * Parses and formats numbers for command-line text. The parsers take the whole text or nothing:
 * blanks around it are trimmed, the real-number parsers run strtof or strtod and demand that every
 * character is consumed, and parseInteger reads its digits itself with an overflow check.
 * formatFloat searches for the fewest significant digits that read back as the same float, then
 * prints fixed notation for moderate exponents and scientific otherwise.
 */
#include "NumberText.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <charconv>
#include <limits>

namespace host {
namespace {
// Only space, tab, CR and LF count as blanks here.
std::string_view trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

template <class Real, class Convert>
std::optional<Real> parseReal(std::string_view text, Convert convert) {
    // Copied into a std::string because strtof and strtod need a NUL-terminated text, which a
    // string_view does not promise.
    const std::string copy(trimmed(text));
    if (copy.empty()) return std::nullopt;
    char* end = nullptr;
    // errno is cleared first because the converters set it only on a range error, never back to 0.
    errno = 0;
    const Real value = convert(copy.c_str(), &end);
    // Anything left after the number, as in "1.5x", refuses the whole text.
    if (end != copy.c_str() + copy.size()) return std::nullopt;
    // ERANGE also flags values too small to be normal; only an overflow is refused.
    if (errno == ERANGE && std::isinf(value)) return std::nullopt;
    return value;
}

template <class Real, class Parse>
std::optional<std::pair<Real, Real>> parseRange(std::string_view text, Parse parse) {
    // The search starts at index 1, so a colon in first place is never taken as the divider;
    // "-2:3" splits into "-2" and "3". Bounds that parse as inf or nan are refused.
    const std::size_t colon = text.find(':', 1);
    if (colon == std::string_view::npos) return std::nullopt;
    const std::optional<Real> low = parse(text.substr(0, colon));
    const std::optional<Real> high = parse(text.substr(colon + 1));
    if (!low || !high || !std::isfinite(*low) || !std::isfinite(*high)) return std::nullopt;
    return std::pair{*low, *high};
}
} // namespace

std::optional<std::pair<float, float>> parseFloatRange(std::string_view text) {
    return parseRange<float>(text, parseFloat);
}

std::optional<std::pair<double, double>> parseDoubleRange(std::string_view text) {
    return parseRange<double>(text, parseDouble);
}

std::optional<float> parseFloat(std::string_view text) { return parseReal<float>(text, std::strtof); }

FloatReading readFloat(std::string_view text) {
    const std::string copy(trimmed(text));
    char* end = nullptr;
    errno = 0;
    const float value = std::strtof(copy.c_str(), &end);
    // The empty check is needed: strtof leaves `end` at the start of an empty text, which is also
    // its end.
    if (copy.empty() || end != copy.c_str() + copy.size()) return {0.0f, FloatFault::NotANumber};
    if (errno == ERANGE && std::isinf(value)) return {0.0f, FloatFault::TooLarge};
    // A denormal result is a float; only a nonzero number that became 0 is lost.
    if (errno == ERANGE && value == 0.0f) return {0.0f, FloatFault::TooSmall};
    return {value, FloatFault::None};
}

std::string describeFloatFault(std::string_view text, FloatFault fault) {
    // Appended, not concatenated: GCC 12 warns falsely (-Wrestrict) on the concatenation for 32-bit Windows.
    std::string quoted = "\"";
    quoted.append(text);
    quoted += '"';
    switch (fault) {
    case FloatFault::None: return quoted + " is a 32-bit float";
    case FloatFault::NotANumber: return quoted + " is not a number";
    case FloatFault::TooLarge:
        return quoted + " is beyond the 32-bit float range (its largest is " +
               formatFloat(std::numeric_limits<float>::max()) + ")";
    case FloatFault::TooSmall:
        return quoted + " is too close to 0 for a 32-bit float, which would make it 0 (its smallest is " +
               formatFloat(std::numeric_limits<float>::denorm_min()) + ")";
    }
    // Reached only for a value outside the enumerators.
    return quoted;
}

std::optional<double> parseDouble(std::string_view text) { return parseReal<double>(text, std::strtod); }

std::optional<std::int64_t> parseInteger(std::string_view text) {
    text = trimmed(text);
    bool negative = false;
    // The sign is taken before "0x", so "-0x10" reads as -16.
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    // size() > 2 keeps a bare "0x" decimal, where the 'x' then fails as a digit.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty()) return std::nullopt;
    std::uint64_t magnitude = 0;
    // 2^63, the magnitude of INT64_MIN and the largest any accepted text can reach.
    constexpr std::uint64_t kLimit = static_cast<std::uint64_t>(INT64_MAX) + 1;
    for (const char c : text) {
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        if (digit < 0) return std::nullopt;
        // Refuses before multiplying whenever magnitude * base + digit would pass 2^63, so the
        // unsigned arithmetic never wraps.
        if (magnitude > (kLimit - static_cast<std::uint64_t>(digit)) / static_cast<std::uint64_t>(base)) {
            return std::nullopt;
        }
        magnitude = magnitude * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
    }
    // 2^63 fits only as a negative number: "9223372036854775808" is refused,
    // "-9223372036854775808" gives INT64_MIN through the unsigned negation below.
    if (!negative && magnitude == kLimit) return std::nullopt;
    if (negative) return static_cast<std::int64_t>(0 - magnitude);
    return static_cast<std::int64_t>(magnitude);
}

std::string formatFloat(float value) {
    constexpr int kMaxDigits = 9;      // always enough for a float
    constexpr int kFixedBelow = 10;    // decimal exponents from -5 to 9 print without one
    constexpr int kFixedFrom = -5;
    if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    if (value == 0.0f) return std::signbit(value) ? "-0" : "0";
    char scientific[48];
    // The shortest text of any rounding has no more digits than the shortest correctly rounded
    // one, which is what is printed: the search starts there and rarely takes a second step.
    char* end = std::to_chars(scientific, scientific + sizeof scientific, value, std::chars_format::scientific).ptr;
    // The digits before the 'e' are the significant digits of the shortest round-trip text:
    // "2.7e+00" counts 2.
    int digits = static_cast<int>(std::count_if(scientific, std::find(scientific, end, 'e'),
                                                [](char c) { return c >= '0' && c <= '9'; }));
    // Each pass prints with digits - 1 places after the point and reads the text back; the first
    // exact match stops the search.
    for (; digits < kMaxDigits; ++digits) {
        end = std::to_chars(scientific, scientific + sizeof scientific, value, std::chars_format::scientific,
                            digits - 1).ptr;
        float back = 0.0f;
        std::from_chars(scientific, end, back);
        if (back == value) break;
    }
    // When no shorter text matched, the value is printed with nine significant digits.
    if (digits == kMaxDigits) {
        end = std::to_chars(scientific, scientific + sizeof scientific, value, std::chars_format::scientific,
                            kMaxDigits - 1).ptr;
    }
    const std::string_view text(scientific, static_cast<std::size_t>(end - scientific));
    int exponent = 0;
    const char* exponentText = scientific + text.find('e') + 1;
    if (*exponentText == '+') ++exponentText; // from_chars reads a minus sign only
    std::from_chars(exponentText, end, exponent);
    if (exponent < kFixedFrom || exponent >= kFixedBelow) return std::string(text);
    char fixed[48];
    char* fixedEnd = std::to_chars(fixed, fixed + sizeof fixed, value, std::chars_format::fixed,
                                         std::max(0, digits - 1 - exponent)).ptr;
    return std::string(fixed, fixedEnd);
}

std::string formatDouble(double value, int digits) {
    char text[48];
    // %g chooses fixed or scientific form by the exponent and drops trailing zeros: 1.0/3 with 6
    // digits gives "0.333333".
    std::snprintf(text, sizeof text, "%.*g", digits, value);
    return text;
}

} // namespace host
