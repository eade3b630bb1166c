#include "ListItems.h"

#include <cstdlib>

#include "UsageError.h"
#include "host/loader/Utf16.h"

namespace host {
namespace {
// strtol with base 0, as the modules read a value text; saturates at the 32-bit range.
std::int32_t readValue(const std::string& text) {
    const long long value = std::strtoll(text.c_str(), nullptr, 0);
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<std::int32_t>(value);
}
} // namespace

std::vector<ListItem> parseListItems(std::string_view listText) {
    std::vector<ListItem> items;
    std::uint32_t running = 0; // wraps like the modules' 32-bit count
    std::size_t start = 0;
    while (start <= listText.size()) {
        std::size_t comma = listText.find(',', start);
        if (comma == std::string_view::npos) comma = listText.size();
        const std::string item(listText.substr(start, comma - start));
        start = comma + 1;
        if (item.empty()) continue;
        const std::size_t equals = item.find('=');
        std::uint32_t value = running;
        std::string text = item;
        if (equals != std::string::npos && equals > 0) {
            value = static_cast<std::uint32_t>(readValue(item.substr(equals + 1)));
            text = item.substr(0, equals);
        }
        items.push_back(ListItem{text, static_cast<std::int16_t>(value & 0xFFFFu)});
        running = value + 1;
    }
    return items;
}

const ListItem* findListItem(const std::vector<ListItem>& items, std::int16_t value) {
    for (const ListItem& item : items) {
        if (item.value == value) return &item;
    }
    return nullptr;
}

std::string describeListItems(const std::vector<ListItem>& items) {
    std::string text;
    for (const ListItem& item : items) {
        if (!text.empty()) text += ", ";
        text += "\"" + item.text + "\"=" + std::to_string(item.value);
    }
    return text;
}

void checkListText(const std::string& listText) {
    bool valid = true;
    const std::u16string units = utf8ToUtf16(listText, &valid);
    if (!valid) throw UsageError("the list text is not valid UTF-8; pass it as UTF-8 text");
    if (units.size() > static_cast<std::size_t>(kMaxListTextUnits)) {
        throw UsageError("the list text is " + std::to_string(units.size()) +
                         " characters long, but the module reads at most " +
                         std::to_string(kMaxListTextUnits) + "; shorten it or drop items");
    }
}

} // namespace host
