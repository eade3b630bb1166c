#include "PinStore.h"

#include <cstdlib>

#include "host/loader/Utf16.h"

namespace host {
namespace {
PinValue fromDefaultText(const PinInfo& pin) {
    if (!pin.defaultText) return PinValue{};
    const char* text = pin.defaultText->c_str();
    switch (pin.dataType) {
    case PinDataType::Float:
    case PinDataType::Audio:
        return PinValue::ofFloat(std::strtof(text, nullptr));
    default:
        return PinStore::normalised(pin.dataType,
                                    PinValue::ofInteger(static_cast<std::int32_t>(std::strtol(text, nullptr, 10))));
    }
}
} // namespace

PinStore::PinStore(const PinTable& pins) : slots(static_cast<std::size_t>(pins.size())) {
    for (const PinInfo& pin : pins) {
        PinSlot& slot = slots[static_cast<std::size_t>(pin.index)];
        slot.value = fromDefaultText(pin);
        if (pin.listText) slot.listText = utf8ToUtf16(*pin.listText);
    }
}

PinValue PinStore::normalised(PinDataType type, PinValue value) {
    if (type == PinDataType::List) value.integer = static_cast<std::int16_t>(value.integer);
    if (type == PinDataType::Boolean) value.integer = value.integer != 0 ? 1 : 0;
    return value;
}

} // namespace host
