#include "ChoiceList.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "framework/GuiModuleBase.h"
#include "framework/Opcodes.h"
#include "framework/TextConversion.h"

namespace {
constexpr char kItemSeparator = ',';
constexpr char kValueSeparator = '=';
constexpr int kAutomaticBase = 0; // strtol: "0x" hexadecimal, leading "0" octal, else decimal

// A written value: strtol with the automatic base, saturated to 32 bits as on the 32-bit host
// (a native long may be wider).
std::int32_t readValue(std::string_view valueText) {
    const std::string terminated(valueText);
    const long v = std::strtol(terminated.c_str(), nullptr, kAutomaticBase);
    return static_cast<std::int32_t>(std::clamp<long>(v, INT32_MIN, INT32_MAX));
}

// The next running value; wraps like the 32-bit host's arithmetic.
std::int32_t nextRunning(std::int32_t v) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(v) + 1u);
}

std::int16_t low16(std::int32_t v) { return static_cast<std::int16_t>(v); }
} // namespace

void ChoiceList::reset() {
    texts.assign(1, kPlaceholderText);
    values.assign(1, 0);
}

void ChoiceList::loadFromHost(GuiModuleBase& module, int pinIndex) {
    // Zeroed, so that whatever the host leaves unwritten reads as the end of the text.
    char16_t wide[kListTextCapacity] = {};
    module.callHost(static_cast<int>(GuiHostRequest::ListText), pinIndex, kListTextCapacity, wide,
                    0.0f);
    std::size_t length = 0;
    while (length < static_cast<std::size_t>(kListTextCapacity) && wide[length] != 0) ++length;
    char narrow[kConvertedTextCapacity];
    const std::size_t n = toSystemCodePage(wide, length, narrow, sizeof narrow);
    parse(std::string_view(narrow, n));
}

void ChoiceList::parse(std::string_view s) {
    // Built aside and swapped in, so that a failed allocation keeps the previous list.
    std::vector<std::string> newTexts;
    std::vector<std::int16_t> newValues;
    std::int32_t running = 0;

    // Appends one non-empty item; returns its 32-bit value.
    auto addItem = [&](std::string_view item) {
        std::int32_t v = running;
        const std::size_t e = item.find(kValueSeparator);
        // An "=" in first place is part of the text, not the start of a value.
        if (e != std::string_view::npos && e > 0) {
            v = readValue(item.substr(e + 1));
            item = item.substr(0, e);
        }
        newTexts.emplace_back(item);
        newValues.push_back(low16(v));
        return v;
    };

    for (std::size_t b = s.find(kItemSeparator); b != std::string_view::npos;
         b = s.find(kItemSeparator)) {
        if (b > 0) running = nextRunning(addItem(s.substr(0, b)));
        s.remove_prefix(b + 1);
    }
    if (!s.empty()) addItem(s);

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
        const std::int32_t d = static_cast<std::int32_t>(v) - static_cast<std::int32_t>(value);
        return d < 0 ? -d : d;
    };
    std::size_t best = 0;
    std::int32_t bestDistance = distance(values[0]);
    for (std::size_t i = 1; i < values.size(); ++i) {
        const std::int32_t d = distance(values[i]);
        if (d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return static_cast<std::int16_t>(best);
}
