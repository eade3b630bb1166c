// UTF-8 to UTF-16, written out here so that both platforms convert texts the same way.
#pragma once

#include <string>
#include <string_view>

namespace host {

// Malformed sequences become U+FFFD; `valid`, when given, tells whether there were any.
std::u16string utf8ToUtf16(std::string_view text, bool* valid = nullptr);

} // namespace host
