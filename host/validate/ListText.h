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

// Items are separated by single commas; "text=value" gives the value (read like strtol with
// base 0), an item without one takes the previous value plus 1 (the first 0). Not well formed:
// no item, an empty item, a value that is no integer or does not fit 16 bits, or a text longer
// than the 999 characters the user-interface side reads.
ListItems readListText(std::string_view text);

// "0, 1, 2" for messages.
std::string joinValues(const std::vector<std::int32_t>& values);

} // namespace host
