/*
 * Provides the text-to-number and number-to-text conversions used by the command line. The parsers
 * allow surrounding blanks but reject any other extra character, and they return nullopt instead
 * of throwing. formatFloat prints the shortest text that reads back as the same float.
 */
#include "NumberText.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>

namespace host {
namespace {
std::string_view trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

// Copies the text because strtof and strtod need a terminated string. The end pointer must reach
// the end of the copy, so "1.5x" fails, and errno is cleared before the call so a stale ERANGE
// cannot leak in.
template <class Real, class Convert>
std::optional<Real> parseReal(std::string_view text, Convert convert) {
    const std::string copy(trimmed(text));
    if (copy.empty()) return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const Real value = convert(copy.c_str(), &end);
    if (end != copy.c_str() + copy.size()) return std::nullopt;
    // ERANGE also flags values too small to be normal; only an overflow is refused.
    if (errno == ERANGE && std::isinf(value)) return std::nullopt;
    return value;
}
} // namespace

std::optional<float> parseFloat(std::string_view text) { return parseReal<float>(text, std::strtof); }

std::optional<double> parseDouble(std::string_view text) { return parseReal<double>(text, std::strtod); }

// Accepts an optional sign, then an optional 0x prefix, so "-0x10" gives -16. "0x" alone is read
// as decimal and fails on the 'x', and a blank after the sign fails. The magnitude may reach 2^63
// so that INT64_MIN parses.
std::optional<std::int64_t> parseInteger(std::string_view text) {
    text = trimmed(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty()) return std::nullopt;
    std::uint64_t magnitude = 0;
    constexpr std::uint64_t kLimit = static_cast<std::uint64_t>(INT64_MAX) + 1;
    for (const char c : text) {
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        if (digit < 0) return std::nullopt;
        // Equivalent to checking magnitude*base+digit <= 2^63 without letting the multiplication
        // overflow.
        if (magnitude > (kLimit - static_cast<std::uint64_t>(digit)) / static_cast<std::uint64_t>(base)) {
            return std::nullopt;
        }
        magnitude = magnitude * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
    }
    if (!negative && magnitude == kLimit) return std::nullopt;
    // Negates in unsigned arithmetic, so a magnitude of 2^63 becomes INT64_MIN without signed
    // overflow.
    if (negative) return static_cast<std::int64_t>(0 - magnitude);
    return static_cast<std::int64_t>(magnitude);
}

// Tries 1 to 9 significant digits in %e form and stops at the first that strtof reads back
// exactly. 0.1f stops at "1e-01", whose exponent -1 lies in range, so it prints with max(0, 1-1+1)
// = 1 decimal as "0.1". 123.0f stops at "1.23e+02" and prints "123". 1e10f keeps "1e+10".
std::string formatFloat(float value) {
    constexpr int kMaxDigits = 9;      // always enough for a float
    constexpr int kFixedBelow = 10;    // decimal exponents from -5 to 9 print without one
    constexpr int kFixedFrom = -5;
    if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    if (value == 0.0f) return std::signbit(value) ? "-0" : "0";
    char scientific[48];
    int digits = 1;
    for (; digits <= kMaxDigits; ++digits) {
        std::snprintf(scientific, sizeof scientific, "%.*e", digits - 1, static_cast<double>(value));
        if (std::strtof(scientific, nullptr) == value) break;
    }
    const int exponent = std::atoi(std::strchr(scientific, 'e') + 1);
    if (exponent < kFixedFrom || exponent >= kFixedBelow) return scientific;
    char fixed[48];
    std::snprintf(fixed, sizeof fixed, "%.*f", std::max(0, digits - 1 - exponent), static_cast<double>(value));
    return fixed;
}

// Here digits is a %g precision, i.e. significant digits, not a count of decimals.
std::string formatDouble(double value, int digits) {
    char text[48];
    std::snprintf(text, sizeof text, "%.*g", digits, value);
    return text;
}

} // namespace host
