// UTF-8 to UTF-16 and back, written out here so that both platforms convert texts the same way.
#pragma once

#include <string>
#include <string_view>

namespace host {

// Malformed sequences become U+FFFD; `valid`, when given, tells whether there were any.
std::u16string utf8ToUtf16(std::string_view text, bool* valid = nullptr);

// A surrogate without its pair becomes U+FFFD (Windows file names may hold one).
std::string utf16ToUtf8(std::u16string_view text);

} // namespace host
