/*
 * Holds a list's item texts and their 16-bit values as two parallel vectors. loadFromHost fetches
 * the list as UTF-16 text, converts it to the system code page and parses it. reset and parse both
 * leave at least one item, so valueAt and nearestIndex always find an entry once either has run.
 * Before that, both return 0 on the empty vectors.
 */
#include "ChoiceList.h"

#include <cstdint>

#include "framework/GuiModuleBase.h"
#include "framework/ListText.h"
#include "framework/Opcodes.h"
#include "framework/TextConversion.h"

void ChoiceList::reset() {
    texts.assign(1, kPlaceholderText);
    values.assign(1, 0);
}

void ChoiceList::loadFromHost(GuiModuleBase& module, int pinIndex) {
    // Zeroed, so that whatever the host leaves unwritten reads as the end of the text.
    char16_t wide[kListTextCapacity] = {};
    module.callHost(static_cast<int>(GuiHostRequest::ListText), pinIndex, kListTextCapacity, wide,
                    0.0f);
    // The scan stops at the capacity, so a host that fills every unit without a terminator still
    // gives a length inside the buffer.
    std::size_t length = 0;
    while (length < static_cast<std::size_t>(kListTextCapacity) && wide[length] != 0) ++length;
    char narrow[kConvertedTextCapacity];
    const std::size_t n = toSystemCodePage(wide, length, narrow, sizeof narrow);
    // parse sees exactly the n converted bytes, so the narrow buffer needs no terminator.
    parse(std::string_view(narrow, n));
}

void ChoiceList::parse(std::string_view s) {
    // Built aside and swapped in, so that a failed allocation keeps the previous list.
    std::vector<std::string> newTexts;
    std::vector<std::int16_t> newValues;
    ListTextReader reader(s);
    for (ListTextItem item; reader.next(item);) {
        newTexts.emplace_back(item.text);
        newValues.push_back(listValue16(item.value));
    }

    // A text with no items falls back to the placeholder, which keeps the list from ever becoming
    // empty again.
    if (newTexts.empty()) {
        reset();
        return;
    }
    texts.swap(newTexts);
    values.swap(newValues);
}

std::int16_t ChoiceList::valueAt(std::int16_t index) const {
    if (values.empty()) return 0;
    if (index < 0) index = 0;
    if (index >= count()) index = static_cast<std::int16_t>(count() - 1);
    return values[static_cast<std::size_t>(index)];
}

std::int16_t ChoiceList::nearestIndex(std::int16_t v) const {
    if (values.empty()) return 0;
    auto distance = [v](std::int16_t value) {
        // Differences are taken in 32 bits because they can exceed 16: from -32768 to 32767 is
        // 65535.
        const std::int32_t d = static_cast<std::int32_t>(v) - static_cast<std::int32_t>(value);
        return d < 0 ? -d : d;
    };
    std::size_t best = 0;
    std::int32_t bestDistance = distance(values[0]);
    for (std::size_t i = 1; i < values.size(); ++i) {
        const std::int32_t d = distance(values[i]);
        // Strict less-than keeps the earlier position on a tie: values {1, 3} and v = 2 both
        // measure 1, so position 0 is returned.
        if (d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return static_cast<std::int16_t>(best);
}
