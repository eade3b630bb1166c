// The items of a list text ("Truncate=0,Round Off,Round Up"), read by the modules' own reader
// (framework/ListText.h) and kept in 16 bits as they keep them. The host shows them and finds
// items by text or value.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace host {

class JsonWriter;

struct ListItem {
    std::string text;
    std::int16_t value = 0;
};

std::vector<ListItem> parseListItems(std::string_view listText);

// The first item with `value`, if any.
const ListItem* findListItem(const std::vector<ListItem>& items, std::int16_t value);

// "Truncate"=0, "Round Off"=1, ... for messages and tables.
std::string describeListItems(const std::vector<ListItem>& items);
// [{"text", "value"}...] as the next value of `json`.
void writeListItems(JsonWriter& json, const std::vector<ListItem>& items);

// Throws UsageError when the text is not UTF-8 or is longer than a module reads.
void checkListText(const std::string& listText);

} // namespace host
