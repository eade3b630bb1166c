/*
 * Converts host UTF-16 text into a terminated 8-bit buffer. On Windows, a size query decides
 * between one whole conversion and a character-by-character copy that stops at the last character
 * that fits. Elsewhere, each unit maps to one byte.
 */
#include "TextConversion.h"

#if defined(_WIN32)

#include <climits>
#include <cstring>

#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace {
bool isHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Units that make up the character at source[i]: 2 for a complete surrogate pair, else 1.
std::size_t characterLength(const char16_t* source, std::size_t i, std::size_t length) {
    // A high surrogate with no low one after it, or at the end of the text, counts as one unit on
    // its own.
    if (isHighSurrogate(source[i]) && i + 1 < length && isLowSurrogate(source[i + 1])) return 2;
    return 1;
}

int convert(const char16_t* source, std::size_t units, char* out, int outBytes) {
    return WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<const wchar_t*>(source),
                               static_cast<int>(units), out, outBytes, nullptr, nullptr);
}
} // namespace

std::size_t toSystemCodePage(const char16_t* source, std::size_t length, char* out,
                             std::size_t capacity) {
    // With no room there is nowhere to put even the terminator.
    if (capacity == 0) return 0;
    const std::size_t room = capacity - 1;
    // Lengths beyond int cannot be passed to the Windows call, so such a text comes out empty.
    if (length > INT_MAX || room > INT_MAX) {
        out[0] = '\0';
        return 0;
    }
    // Empty text skips the query, passes through the loop without a step and leaves only the
    // terminator.
    const int needed = length > 0 ? convert(source, length, nullptr, 0) : 0;
    if (needed > 0 && static_cast<std::size_t>(needed) <= room) {
        const int n = convert(source, length, out, static_cast<int>(room));
        const std::size_t written = n > 0 ? static_cast<std::size_t>(n) : 0;
        out[written] = '\0';
        return written;
    }
    // Too long for the buffer (multi-byte code pages): whole characters while they fit.
    std::size_t written = 0;
    for (std::size_t i = 0; i < length;) {
        const std::size_t units = characterLength(source, i, length);
        char bytes[16];
        const int n = convert(source + i, units, bytes, static_cast<int>(sizeof bytes));
        // For example, with room for 5 bytes and two-byte characters, the copy reaches 2, then 4,
        // and the next would make 6, so 4 bytes are kept. A failed character also ends the text.
        if (n <= 0 || written + static_cast<std::size_t>(n) > room) break;
        std::memcpy(out + written, bytes, static_cast<std::size_t>(n));
        written += static_cast<std::size_t>(n);
        i += units;
    }
    out[written] = '\0';
    return written;
}

#else

namespace {
constexpr char kDefaultCharacter = '?';
} // namespace

// Like a Western single-byte code page: one byte per unit.
std::size_t toSystemCodePage(const char16_t* source, std::size_t length, char* out,
                             std::size_t capacity) {
    if (capacity == 0) return 0;
    const std::size_t room = capacity - 1;
    std::size_t written = 0;
    for (; written < length && written < room; ++written) {
        const char16_t unit = source[written];
        // For example, U+00E9 becomes byte 0xE9, while U+20AC and each half of a surrogate pair
        // become '?'.
        out[written] = unit < 0x100 ? static_cast<char>(unit) : kDefaultCharacter;
    }
    out[written] = '\0';
    return written;
}

#endif
