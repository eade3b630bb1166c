// A list text ("Truncate=0,Round Off,Round Up") read strictly: the items and values a module
// reading it would get, or why the text is not well formed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace host {

struct ListItems {
    std::vector<std::string> texts;
    std::vector<std::int32_t> values;
    std::string problem; // empty when the text is well formed
};

// Read by the modules' own reader (framework/ListText.h), and more strictly. Not well formed:
// no item, an empty item, a value text that is not one whole integer, a value that does not
// fit 16 bits, or a text longer than the modules read (kLongestListText).
ListItems readListText(std::string_view text);

// "0, 1, 2" for messages.
std::string joinValues(const std::vector<std::int32_t>& values);

} // namespace host
