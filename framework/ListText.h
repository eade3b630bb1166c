// The list text of a list pin ("Truncate=0,Round Off,Round Up"): what a list output is wired
// to, and what list pins carry in their pin tables. One reader for the modules and the host.
//
// "," separates items and empty items are skipped. "text=value" gives the item a value, read
// like strtol with base 0 and saturated to 32 bits; an "=" in first place belongs to the text.
// An item without a value takes the previous item's value plus 1 (the first one 0), wrapping
// in 32 bits. The modules keep the values in 16 bits.
//
// Header only: the host reads list texts too and links no module code.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

// A list text as the modules read it: a buffer of UTF-16 units, the terminator included...
constexpr int kListTextCapacity = 1000;
// ...so at most this many characters are read; the rest is cut.
constexpr int kLongestListText = kListTextCapacity - 1;

constexpr char kListItemSeparator = ',';
constexpr char kListValueSeparator = '=';

// A written value: strtol with the automatic base ("0x" hexadecimal, leading "0" octal), any
// rubbish after the number ignored, saturated to 32 bits as on the 32-bit host (a native long
// may be wider).
inline std::int32_t readListValue(std::string_view valueText) {
    const std::string terminated(valueText); // strtol needs the end marked
    const long v = std::strtol(terminated.c_str(), nullptr, 0);
    return static_cast<std::int32_t>(std::clamp<long>(v, INT32_MIN, INT32_MAX));
}

struct ListTextItem {
    std::string_view text;      // the value part removed
    std::string_view valueText; // what follows the "="; empty without one
    bool hasValue = false;      // written as "text=value"
    std::int32_t value = 0;     // the written value, or the previous item's plus 1
};

// Walks the items of one list text in order; the text must outlive the reader and its items.
// Allocates nothing but the copy readListValue makes of a value text.
class ListTextReader {
public:
    explicit ListTextReader(std::string_view text) : rest(text) {}

    // The next item, empty ones skipped; false once the text is used up.
    bool next(ListTextItem& item) {
        while (!finished) {
            const std::size_t separator = rest.find(kListItemSeparator);
            const std::string_view piece = rest.substr(0, separator);
            if (separator == std::string_view::npos) {
                finished = true;
            } else {
                rest.remove_prefix(separator + 1);
            }
            if (piece.empty()) {
                ++emptyItems;
                continue;
            }
            item = readItem(piece);
            running = static_cast<std::int32_t>(static_cast<std::uint32_t>(item.value) + 1u);
            return true;
        }
        return false;
    }

    // Empty items skipped so far: a comma at the start or end, two in a row, or an empty text.
    int emptyItemsSkipped() const { return emptyItems; }

private:
    ListTextItem readItem(std::string_view piece) const {
        ListTextItem item;
        item.text = piece;
        item.value = running;
        const std::size_t e = piece.find(kListValueSeparator);
        if (e != std::string_view::npos && e > 0) {
            item.text = piece.substr(0, e);
            item.valueText = piece.substr(e + 1);
            item.hasValue = true;
            item.value = readListValue(item.valueText);
        }
        return item;
    }

    std::string_view rest;
    bool finished = false;
    std::int32_t running = 0;
    int emptyItems = 0;
};

// What the modules keep of a value.
inline std::int16_t listValue16(std::int32_t value) { return static_cast<std::int16_t>(value); }
