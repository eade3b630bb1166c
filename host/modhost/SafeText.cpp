/*
 * Escapes text for a terminal, XML or a CSV field by walking it one UTF-8 sequence at a time.
 * firstSequence decodes a sequence or rejects its first byte, and forEachCharacter hands each
 * well-formed character (its bytes and code point) or each rejected byte to one of two callbacks.
 * Each public function then decides, per character, whether to copy its bytes, escape it or put
 * U+FFFD in its place. A rejected byte costs exactly one byte, so decoding resumes at the very
 * next byte.
 */
#include "SafeText.h"

#include <cstdint>
#include <cstdio>

namespace host {
namespace {
constexpr std::string_view kReplacement = "\xEF\xBF\xBD"; // U+FFFD

// The UTF-8 sequence at the start of `text`: its length and code point, or length 0 when the
// first byte does not start a well-formed sequence (overlong forms and surrogates included).
struct Sequence {
    std::size_t length = 0;
    std::uint32_t codePoint = 0;
};

Sequence firstSequence(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return {1, lead};
    std::size_t length = 0;
    std::uint32_t point = 0;
    // `least` is the smallest code point that needs this many bytes, and anything below it is an
    // overlong form: C0 80 decodes to 0, which is under 0x80, so it is rejected.
    std::uint32_t least = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, point = lead & 0x1Fu, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, point = lead & 0x0Fu, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, point = lead & 0x07u, least = 0x10000;
    } else {
        return {};
    }
    // A sequence cut off by the end of the text is rejected. Its lead byte counts as bad, and each
    // continuation byte after it is then rejected on its own too, since 0x80–0xBF matches none of
    // the lead patterns.
    if (text.size() < length) return {};
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return {};
        point = (point << 6) | (byte(i) & 0x3Fu);
    }
    // Code points above 0x10FFFF and surrogates are rejected as well; ED A0 80 decodes to 0xD800
    // and so fails here.
    if (point < least || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return {};
    return {length, point};
}

std::string hexEscape(const char* format, unsigned value) {
    // Room for a backslash, a letter, four hex digits and the terminator; the callers pass values
    // no larger than 0xFF.
    char text[12];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// Calls `character(sequence, codePoint)` for each well-formed UTF-8 sequence and
// `badByte(byte)` for each byte that starts none.
template <class Character, class BadByte>
void forEachCharacter(std::string_view text, Character&& character, BadByte&& badByte) {
    while (!text.empty()) {
        const Sequence sequence = firstSequence(text);
        if (sequence.length == 0) {
            badByte(static_cast<unsigned char>(text[0]));
            text.remove_prefix(1);
            continue;
        }
        character(text.substr(0, sequence.length), sequence.codePoint);
        text.remove_prefix(sequence.length);
    }
}
} // namespace

std::string terminalSafe(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    forEachCharacter(
        text,
        [&](std::string_view sequence, std::uint32_t point) {
            const bool allowedControl = point == '\n' || point == '\r' || point == '\t';
            if (point < 0x20 && !allowedControl) {
                out += hexEscape("\\x%02x", point);
            } else if (point == 0x7F || (point >= 0x80 && point <= 0x9F)) {
                out += hexEscape(point == 0x7F ? "\\x%02x" : "\\u%04x", point);
            } else {
                out += sequence;
            }
        },
        [&](unsigned char byte) { out += hexEscape("\\x%02x", byte); });
    return out;
}

std::string xmlSafe(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    forEachCharacter(
        text,
        [&](std::string_view sequence, std::uint32_t point) {
            switch (point) {
            case '&': out += "&amp;"; return;
            case '<': out += "&lt;"; return;
            case '>': out += "&gt;"; return;
            case '"': out += "&quot;"; return;
            case '\'': out += "&apos;"; return;
            default: break;
            }
            // Below 0x20 only tab, line feed and carriage return pass; at or above it, only U+FFFE
            // and U+FFFF are replaced.
            const bool allowed = point >= 0x20 ? point != 0xFFFE && point != 0xFFFF
                                               : point == '\t' || point == '\n' || point == '\r';
            out += allowed ? sequence : kReplacement;
        },
        [&](unsigned char) { out += kReplacement; });
    return out;
}

std::string csvField(std::string_view text) {
    std::string inner;
    // Whether to quote is known only after the whole text has been seen, so the quotes wrap the
    // finished inner text; empty text gives an empty, unquoted field.
    bool quote = false;
    forEachCharacter(
        text,
        [&](std::string_view sequence, std::uint32_t point) {
            // A quote is doubled and forces quoting, so a"b becomes "a""b".
            if (point == '"') {
                inner += "\"\"";
                quote = true;
            } else if (point == ',' || point == '\n' || point == '\r') {
                inner += sequence;
                quote = true;
            } else if ((point < 0x20 && point != '\t') || point == 0x7F) {
                inner += kReplacement;
            } else {
                inner += sequence;
            }
        },
        [&](unsigned char) { inner += kReplacement; });
    return quote ? "\"" + inner + "\"" : inner;
}

} // namespace host
