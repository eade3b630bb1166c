/*
 * Reads a list text item by item with the modules' own ListTextReader, then checks what that
 * reader lets through. The first problem found (too long, empty, an empty item, a value text that
 * is not a whole integer, or a value outside 16 bits) is returned with the items read so far.
 */
#include "ListText.h"

#include <cerrno>
#include <cstdlib>

#include "framework/ListText.h"

namespace host {
namespace {
// The limits are those of a signed 16-bit integer.
constexpr std::int64_t kSmallest = -32768;
constexpr std::int64_t kLargest = 32767;
constexpr char kEmptyItem[] = "has an empty item (a comma at its start or end, or two in a row)";

// The whole value text as one integer, where the modules would stop at the first character
// that is not part of it.
bool readWholeInteger(std::string_view valueText, std::int64_t& value) {
    // strtoll needs a terminated string, and a string_view need not be terminated.
    const std::string terminated(valueText);
    char* end = nullptr;
    errno = 0;
    // Base 0 accepts C prefixes: "0x10" reads as 16 and "010" as 8.
    const long long read = std::strtoll(terminated.c_str(), &end, 0);
    // The text is rejected when it has no digits, has trailing characters (as in "12a") or
    // overflows long long.
    if (end == terminated.c_str() || *end != '\0' || errno == ERANGE) return false;
    value = read;
    return true;
}
} // namespace

ListItems readListText(std::string_view text) {
    ListItems items;
    if (text.size() > static_cast<std::size_t>(kLongestListText)) {
        items.problem = "is " + std::to_string(text.size()) + " characters long; a list is read up to " +
                        std::to_string(kLongestListText);
        return items;
    }
    if (text.empty()) {
        items.problem = "is empty; a list has at least one item";
        return items;
    }
    ListTextReader reader(text);
    for (ListTextItem item; reader.next(item);) {
        // Checked after each item, so an empty item found before this one stops the reading with
        // only the earlier items kept.
        if (reader.emptyItemsSkipped() > 0) {
            items.problem = kEmptyItem;
            return items;
        }
        const std::string itemText(item.text);
        // An item without a value text keeps the value the reader gave it.
        std::int64_t value = item.value;
        if (item.hasValue && !readWholeInteger(item.valueText, value)) {
            items.problem = "gives item \"" + itemText + "\" the value text \"" +
                            std::string(item.valueText) + "\", which is no integer";
            return items;
        }
        if (value < kSmallest || value > kLargest) {
            items.problem = "gives item \"" + itemText + "\" the value " + std::to_string(value) +
                            ", which does not fit 16 bits";
            return items;
        }
        items.texts.push_back(itemText);
        // The range check above keeps the value within int32.
        items.values.push_back(static_cast<std::int32_t>(value));
    }
    // An empty item after the last one shows up only once the reader is done; the items already
    // read stay alongside the problem.
    if (reader.emptyItemsSkipped() > 0) items.problem = kEmptyItem;
    return items;
}

// An empty vector gives an empty string.
std::string joinValues(const std::vector<std::int32_t>& values) {
    std::string joined;
    for (std::int32_t value : values) {
        if (!joined.empty()) joined += ", ";
        joined += std::to_string(value);
    }
    return joined;
}

} // namespace host
