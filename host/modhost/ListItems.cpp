/*
 * Converts list text into ListItem values using the modules' own ListTextReader, with listValue16
 * fitting each value into 16 bits. It also renders the items for tables and JSON and checks list
 * text that users supply.
 */
#include "ListItems.h"

#include "host/base/JsonWriter.h"
#include "UsageError.h"
#include "framework/ListText.h"
#include "host/base/SafeText.h"
#include "host/base/Utf16.h"

namespace host {

std::vector<ListItem> parseListItems(std::string_view listText) {
    std::vector<ListItem> items;
    ListTextReader reader(listText);
    // Items keep the reader's order, and duplicates are kept. findListItem therefore returns the
    // first item with a given value.
    for (ListTextItem item; reader.next(item);) {
        items.push_back(ListItem{std::string(item.text), listValue16(item.value)});
    }
    return items;
}

const ListItem* findListItem(const std::vector<ListItem>& items, std::int16_t value) {
    for (const ListItem& item : items) {
        if (item.value == value) return &item;
    }
    return nullptr;
}

// Builds a comma-separated list such as "Truncate"=0, "Round Off"=1. An empty vector gives an
// empty string, which callers test for themselves.
std::string describeListItems(const std::vector<ListItem>& items) {
    std::string text;
    for (const ListItem& item : items) {
        if (!text.empty()) text += ", ";
        text += quotedLine(item.text);
        text += '=';
        text += std::to_string(item.value);
    }
    return text;
}

// Checks the UTF-8 first, then measures length in UTF-16 units, not bytes; "é" counts once.
void checkListText(const std::string& listText) {
    bool valid = true;
    const std::u16string units = utf8ToUtf16(listText, &valid);
    if (!valid) throw UsageError("the list text is not valid UTF-8; pass it as UTF-8 text");
    if (units.size() > static_cast<std::size_t>(kLongestListText)) {
        throw UsageError("the list text is " + std::to_string(units.size()) +
                         " characters long, but the module reads at most " +
                         std::to_string(kLongestListText) + "; shorten it or drop items");
    }
}

void writeListItems(JsonWriter& json, const std::vector<ListItem>& items) {
    json.beginArray();
    for (const ListItem& item : items) {
        json.beginObject();
        json.key("text");
        json.value(item.text);
        json.key("value");
        json.value(static_cast<int>(item.value));
        json.endObject();
    }
    json.endArray();
}

} // namespace host
