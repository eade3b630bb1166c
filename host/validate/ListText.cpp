#include "ListText.h"

#include <cerrno>
#include <cstdlib>

namespace host {
namespace {
constexpr std::size_t kLongestListText = 999; // the reader's buffer holds 1000 with the terminator
constexpr std::int64_t kSmallest = -32768;
constexpr std::int64_t kLargest = 32767;
} // namespace

ListItems readListText(std::string_view text) {
    ListItems items;
    if (text.size() > kLongestListText) {
        items.problem = "is " + std::to_string(text.size()) + " characters long; a list is read up to " +
                        std::to_string(kLongestListText);
        return items;
    }
    if (text.empty()) {
        items.problem = "is empty; a list has at least one item";
        return items;
    }
    std::int64_t running = 0;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        const std::string_view item =
            text.substr(start, comma == std::string_view::npos ? text.npos : comma - start);
        if (item.empty()) {
            items.problem = "has an empty item (a comma at its start or end, or two in a row)";
            return items;
        }
        const std::size_t equals = item.find('=');
        std::int64_t value = running;
        std::string itemText(item);
        if (equals != std::string_view::npos && equals > 0) {
            const std::string valueText(item.substr(equals + 1));
            itemText = std::string(item.substr(0, equals));
            char* end = nullptr;
            errno = 0;
            const long long read = std::strtoll(valueText.c_str(), &end, 0);
            if (valueText.empty() || end == valueText.c_str() || *end != '\0' || errno == ERANGE) {
                items.problem = "gives item \"" + itemText + "\" the value text \"" + valueText +
                                "\", which is no integer";
                return items;
            }
            value = read;
        }
        if (value < kSmallest || value > kLargest) {
            items.problem = "gives item \"" + itemText + "\" the value " + std::to_string(value) +
                            ", which does not fit 16 bits";
            return items;
        }
        items.texts.push_back(itemText);
        items.values.push_back(static_cast<std::int32_t>(value));
        running = value + 1;
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return items;
}

std::string joinValues(const std::vector<std::int32_t>& values) {
    std::string joined;
    for (std::int32_t value : values) {
        if (!joined.empty()) joined += ", ";
        joined += std::to_string(value);
    }
    return joined;
}

} // namespace host
