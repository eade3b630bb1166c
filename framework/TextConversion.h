// UTF-16 text from the host to the system's 8-bit code page.
#pragma once

#include <cstddef>

// Converts `length` UTF-16 units of `source` (no terminator needed) into `out`, writing at
// most `capacity` - 1 bytes and then a terminator. A text that does not fit is cut at a
// character boundary. Characters the code page lacks become its default character ("?").
// Returns the number of bytes before the terminator; nothing is written when `capacity` is 0.
//
// Windows converts with the ANSI code page; elsewhere each UTF-16 unit below 256 becomes that
// byte and any other unit "?", as the usual Western code page does, so that "," "=" and the
// digits always come through unchanged.
std::size_t toSystemCodePage(const char16_t* source, std::size_t length, char* out,
                             std::size_t capacity);
