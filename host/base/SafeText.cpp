/*
 * Turns arbitrary bytes into text fit for a JSON string, a terminal line, XML or a CSV field.
 * Every function walks the input through forEachCharacter, which decodes strict UTF-8 with
 * firstCharacter and hands each well-formed character and each stray byte to separate callbacks,
 * so malformed bytes are always escaped or replaced, never copied. Each function then decides per
 * character whether to copy its original bytes, escape it or substitute U+FFFD.
 */
#include "SafeText.h"

#include <cstdint>
#include <cstdio>

namespace host {
namespace {
constexpr std::string_view kReplacement = "\xEF\xBF\xBD"; // U+FFFD

struct Utf8Character {
    std::size_t length = 0; // 0: `text` starts no well-formed sequence
    std::uint32_t code = 0;
};

// The character `text` starts with, refusing overlong forms, surrogates and values past
// U+10FFFF, which strict readers reject.
Utf8Character firstCharacter(std::string_view text) {
    const auto lead = static_cast<unsigned char>(text[0]);
    if (lead < 0x80) return {1, lead};
    // Lead bytes C0, C1 and F5 to FF start no sequence: C0 and C1 could only make overlong
    // two-byte forms, F5 and above only values past U+10FFFF.
    const std::size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                               : lead >= 0xE0 && lead <= 0xEF ? 3
                               : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                              : 0;
    if (length == 0 || length > text.size()) return {};
    // The mask keeps the lead's payload bits, 0x7F >> 2 = 0x1F for two bytes; for C3 A9 the code
    // is 0x03, then (0x03 << 6) | 0x29 = 0xE9.
    std::uint32_t code = lead & (0x7Fu >> length);
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[i]);
        if ((next & 0xC0) != 0x80) return {};
        code = (code << 6) | (next & 0x3Fu);
    }
    const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
    if (overlong || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return {};
    return {length, code};
}

void appendEscaped(std::string& out, const char* format, unsigned value) {
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, format, value);
    out += escaped;
}

// Calls `character(sequence, code)` for each well-formed UTF-8 character and `badByte(byte)`
// for each byte that starts none.
template <class Character, class BadByte>
void forEachCharacter(std::string_view text, Character&& character, BadByte&& badByte) {
    while (!text.empty()) {
        const Utf8Character found = firstCharacter(text);
        // Only one byte is dropped, so a valid character right after a broken one is still
        // decoded.
        if (found.length == 0) {
            badByte(static_cast<unsigned char>(text[0]));
            text.remove_prefix(1);
            continue;
        }
        character(text.substr(0, found.length), found.code);
        text.remove_prefix(found.length);
    }
}
} // namespace

std::string jsonString(std::string_view text) {
    std::string out = "\"";
    forEachCharacter(
        text,
        [&](std::string_view sequence, std::uint32_t code) {
            if (code == '"' || code == '\\') {
                out += '\\';
                out += static_cast<char>(code);
            } else if (code == '\n') {
                out += "\\n";
            } else if (code == '\r') {
                out += "\\r";
            } else if (code == '\t') {
                out += "\\t";
            } else if (code < 0x20 || (code >= 0x7F && code <= 0x9F)) {
                // DEL and C1 too: JSON allows them raw, but a terminal or a log reads them.
                appendEscaped(out, "\\u%04x", code);
            } else {
                out += sequence;
            }
        },
        [&](unsigned char byte) { appendEscaped(out, "\\u%04x", byte); });
    return out + "\"";
}

std::string terminalSafe(std::string_view text, LineBreaks lineBreaks) {
    std::string out;
    // Reserved at the input size, which is the result's size when nothing needs escaping.
    out.reserve(text.size());
    forEachCharacter(
        text,
        [&](std::string_view sequence, std::uint32_t code) {
            const bool lineBreak = code == '\n' || code == '\r' || code == '\t';
            const bool control = code < 0x20 || (code >= 0x7F && code <= 0x9F);
            if (!control || (lineBreak && lineBreaks == LineBreaks::Kept)) {
                out += sequence;
                return;
            }
            // Each byte of the character is escaped, so U+0085 (C2 85) becomes \xc2\x85; tab
            // counts as a line break here.
            for (const char byte : sequence) appendEscaped(out, "\\x%02x", static_cast<unsigned char>(byte));
        },
        [&](unsigned char byte) { appendEscaped(out, "\\x%02x", byte); });
    return out;
}

// Escaped breaks keep the result on one terminal line.
std::string oneLine(std::string_view text) { return terminalSafe(text, LineBreaks::Escaped); }

std::string quotedLine(std::string_view text) {
    std::string out = "\"";
    out += oneLine(text);
    out += '"';
    return out;
}

std::string xmlSafe(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    forEachCharacter(
        text,
        [&](std::string_view sequence, std::uint32_t code) {
            switch (code) {
            case '&': out += "&amp;"; return;
            case '<': out += "&lt;"; return;
            case '>': out += "&gt;"; return;
            case '"': out += "&quot;"; return;
            case '\'': out += "&apos;"; return;
            default: break;
            }
            // Other controls and the noncharacters U+FFFE and U+FFFF are not XML 1.0 characters,
            // so they become U+FFFD.
            const bool allowed = code >= 0x20 ? code != 0xFFFE && code != 0xFFFF
                                               : code == '\t' || code == '\n' || code == '\r';
            out += allowed ? sequence : kReplacement;
        },
        [&](unsigned char) { out += kReplacement; });
    return out;
}

std::string csvField(std::string_view text) {
    std::string inner;
    bool quote = false;
    forEachCharacter(
        text,
        [&](std::string_view sequence, std::uint32_t code) {
            // A quote is doubled and forces quoting: a"b becomes "a""b".
            if (code == '"') {
                inner += "\"\"";
                quote = true;
            } else if (code == ',' || code == '\n' || code == '\r') {
                inner += sequence;
                quote = true;
            } else if ((code < 0x20 && code != '\t') || code == 0x7F) {
                inner += kReplacement;
            } else {
                inner += sequence;
            }
        },
        [&](unsigned char) { inner += kReplacement; });
    // Text with no quote, comma or line break is returned bare.
    return quote ? "\"" + inner + "\"" : inner;
}

} // namespace host
