/*
 * Decodes UTF-8 into UTF-16 one sequence at a time. A lead byte gives the length, and the
 * continuation bytes are folded into a code point. Anything malformed yields one U+FFFD for its
 * lead byte alone, and decoding then resumes at the next byte. Characters past U+FFFF become a
 * surrogate pair.
 */
#include "Utf16.h"

#include <cstdint>

namespace host {
namespace {
constexpr char16_t kReplacement = 0xFFFD;

// Length of the sequence a lead byte announces, or 0 for a byte that cannot start one.
int sequenceLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}
} // namespace

std::u16string utf8ToUtf16(std::string_view text, bool* valid) {
    std::u16string out;
    // One UTF-16 unit per input byte is an upper bound, since a 4-byte sequence gives only two
    // units.
    out.reserve(text.size());
    bool clean = true;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const int length = sequenceLength(lead);
        // A sequence cut short by the end of the text counts as malformed.
        if (length == 0 || i + static_cast<std::size_t>(length) > text.size()) {
            out.push_back(kReplacement);
            clean = false;
            ++i;
            continue;
        }
        // The lead byte keeps 7 − length payload bits. For C3 A9: 0xC3 & 0x1F = 0x03, then (0x03
        // << 6) | 0x29 = 0xE9.
        std::uint32_t code = length == 1 ? lead : (lead & (0x7Fu >> length));
        bool wellFormed = true;
        for (int k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            if ((next & 0xC0) != 0x80) wellFormed = false;
            code = (code << 6) | (next & 0x3Fu);
        }
        // Overlong forms, surrogates and values beyond U+10FFFF are not characters.
        const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
        const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
        if (!wellFormed || overlong || surrogate || code > 0x10FFFF) {
            out.push_back(kReplacement);
            clean = false;
            ++i;
            continue;
        }
        // For U+1F600, the subtraction leaves 0xF600, so the high unit is 0xD800 + 0x3D = 0xD83D
        // and the low unit is 0xDC00 + 0x200 = 0xDE00.
        if (code >= 0x10000) {
            code -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(code));
        }
        i += static_cast<std::size_t>(length);
    }
    if (valid != nullptr) *valid = clean;
    return out;
}

} // namespace host
