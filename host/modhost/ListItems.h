// The items of a list text ("Truncate=0,Round Off,Round Up"), read the way the modules read
// them: "," separates items, "text=value" gives a value (any base strtol accepts), an item
// without one takes the previous value plus 1, empty items are dropped, and values are kept
// in 16 bits. The host shows them and finds items by text or value.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

struct ListItem {
    std::string text;
    std::int16_t value = 0;
};

// What a float-to-list module reads of a wired list: a buffer of 1000 UTF-16 units, the
// terminator included.
constexpr int kMaxListTextUnits = 999;

std::vector<ListItem> parseListItems(std::string_view listText);

// The first item with `value`, if any.
const ListItem* findListItem(const std::vector<ListItem>& items, std::int16_t value);

// "Truncate"=0, "Round Off"=1, ... for messages and tables.
std::string describeListItems(const std::vector<ListItem>& items);

// Throws UsageError when the text is not UTF-8 or is longer than a module reads.
void checkListText(const std::string& listText);

} // namespace host
