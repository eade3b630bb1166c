/*
 * Moves values between the host's PinValue and a module's pin member, picking the member's width
 * from the pin's data type. A write narrows the value to that width, and a read widens it back.
 */
#include "PinMember.h"

namespace host {

bool writeValueMember(const PinInfo& pin, const PinValue& value) {
    if (pin.valuePtr == nullptr) return false;
    switch (pin.dataType) {
    case PinDataType::List:
        // Truncates to 16 bits, so 70000 is stored as 4464.
        storeMember(pin.valuePtr, static_cast<std::int16_t>(value.integer));
        return true;
    case PinDataType::Boolean:
        // Any nonzero integer becomes the byte 1.
        storeMember(pin.valuePtr, static_cast<std::uint8_t>(value.integer != 0 ? 1 : 0));
        return true;
    case PinDataType::Float:
        storeMember(pin.valuePtr, value.real);
        return true;
    case PinDataType::Integer:
        storeMember(pin.valuePtr, value.integer);
        return true;
    // Audio pins end up here, because their member holds a buffer address and not a value.
    default:
        return false;
    }
}

PinValue readMember(const PinInfo& pin) {
    PinValue value;
    // A pin without a member reads as an all-zero value, the same as a pin of an unknown type.
    if (pin.valuePtr == nullptr) return value;
    switch (pin.dataType) {
    case PinDataType::List:
        // Sign-extended on the way back, so a stored 0xFFFF reads as -1.
        value.integer = loadMember<std::int16_t>(pin.valuePtr);
        break;
    case PinDataType::Boolean:
        // The byte is read as found, so a module that left 2 there reads 2, not 1.
        value.integer = loadMember<std::uint8_t>(pin.valuePtr);
        break;
    case PinDataType::Float:
        value.real = loadMember<float>(pin.valuePtr);
        break;
    case PinDataType::Integer:
        value.integer = loadMember<std::int32_t>(pin.valuePtr);
        break;
    case PinDataType::Audio:
        value.address = reinterpret_cast<std::uintptr_t>(loadMember<float*>(pin.valuePtr));
        break;
    default:
        break; // a width the host does not know
    }
    return value;
}

} // namespace host
