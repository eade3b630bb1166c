// The float-to-list module's model of the list its "List" output is wired to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "framework/ListText.h"

class GuiModuleBase;

class ChoiceList {
public:
    // Bytes of a list text after conversion, the terminator included: one per UTF-16 unit of
    // the host's buffer (kListTextCapacity).
    static constexpr std::size_t kConvertedTextCapacity = kListTextCapacity;
    static constexpr char kPlaceholderText[] = "<NO LIST>";

    // Empty until the first reset or load; never empty again after that.
    ChoiceList() = default;

    // The placeholder list: one item "<NO LIST>" with the value 0.
    void reset();
    // [ui thread] one fill request (17) for the list text of `pinIndex`, then the parse.
    void loadFromHost(GuiModuleBase& module, int pinIndex);

    int count() const { return static_cast<int>(values.size()); }
    // Clamped to the list: below 0 gives the first value, past the end the last one.
    std::int16_t valueAt(std::int16_t index) const;
    // Position of the value nearest to `v`; ties go to the lower position.
    std::int16_t nearestIndex(std::int16_t v) const;

    const std::vector<std::string>& itemTexts() const { return texts; }
    const std::vector<std::int16_t>& itemValues() const { return values; }

private:
    void parse(std::string_view text);

    std::vector<std::string> texts;    // item texts in list order, value parts removed
    std::vector<std::int16_t> values;  // values[i] belongs to texts[i]
};
