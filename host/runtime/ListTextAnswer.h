// The answer to user-interface request 17: a list text handed out as zero-terminated UTF-16.
#pragma once

#include <string_view>

#include "framework/ModuleAbi.h"

namespace host {

// With `buffer` null, the size `text` needs in UTF-16 units, terminator included. Otherwise
// writes at most `capacity` units of it, terminator included, and answers how many it wrote
// (0, writing nothing, for a capacity of 0 or less).
HostResult answerListText(std::u16string_view text, int capacity, void* buffer) noexcept;

} // namespace host
