// UTF-8 read one character at a time, strictly, for every layer that reads it (escaping,
// UTF-16, the terminal filter).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace host {

struct Utf8Character {
    std::size_t length = 0; // 0: the text starts no well-formed sequence
    std::uint32_t code = 0;
};

// How many bytes a sequence that starts with `lead` has: 1 to 4, or 0 for a byte that starts
// none (a continuation byte, 0xC0, 0xC1, 0xF5 and above).
std::size_t utf8SequenceLength(unsigned char lead);

// The character `text` starts with, refusing overlong forms, surrogates and values past
// U+10FFFF, which strict readers reject. `text` must not be empty.
Utf8Character firstUtf8Character(std::string_view text);

} // namespace host
