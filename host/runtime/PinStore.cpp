/*
 * Fills one slot per pin with its default, narrowed to the member's width, and keeps each pin's
 * list item text as UTF-16.
 */
#include "PinStore.h"

#include "PinDefault.h"
#include "host/base/Utf16.h"

namespace host {
PinStore::PinStore(const PinTable& pins) : slots(static_cast<std::size_t>(pins.size())) {
    for (const PinInfo& pin : pins) {
        PinSlot& slot = slots[static_cast<std::size_t>(pin.index)];
        slot.value = normalised(pin.dataType, pinDefault(pin).value_or(PinValue{}));
        if (pin.listText) slot.listText = utf8ToUtf16(*pin.listText);
    }
}

PinValue PinStore::normalised(PinDataType type, PinValue value) {
    // A default of "70000" on a list pin is kept as 4464, the value a 16-bit member would hold;
    // "5" on a boolean becomes 1.
    if (type == PinDataType::List) value.integer = static_cast<std::int16_t>(value.integer);
    if (type == PinDataType::Boolean) value.integer = value.integer != 0 ? 1 : 0;
    return value;
}

} // namespace host
