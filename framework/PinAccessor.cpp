/*
 * Carries out PinAccessor's reads and writes of one pin as host requests sent through the owning
 * module's callHost, with pinIndex as the index argument. A value comes back through a 32-bit cell
 * that is read bit for bit as an int or a float; texts come back as host addresses and are copied
 * at once. A list text takes two requests: one asks for the size, the next fills a buffer of that
 * size.
 */
#include "PinAccessor.h"

#include <bit>
#include <climits>
#include <memory>
#include <new>

#include "GuiModuleBase.h"
#include "Opcodes.h"

namespace {
constexpr int op(GuiHostRequest request) { return static_cast<int>(request); }
} // namespace

std::uint32_t PinAccessor::readCell() const {
    // Preset so that a host that writes nothing reads as 0 rather than as stack garbage.
    std::uint32_t cell = 0;
    module->callHost(op(GuiHostRequest::GetValue), pinIndex, 0, &cell, 0.0f);
    return cell;
}

// No conversion takes place: on a float pin this gives the float's bit pattern, not the rounded
// number.
std::int32_t PinAccessor::getValueInt() const { return std::bit_cast<std::int32_t>(readCell()); }

float PinAccessor::getValueFloat() const { return std::bit_cast<float>(readCell()); }

HostResult PinAccessor::setValueInt(std::int32_t v) const {
    // An int value travels in `value` and a float in `opt`; the other argument stays 0.
    return module->callHost(op(GuiHostRequest::SetValue), pinIndex, v, nullptr, 0.0f);
}

HostResult PinAccessor::setValueFloat(float v) const {
    return module->callHost(op(GuiHostRequest::SetValue), pinIndex, 0, nullptr, v);
}

HostResult PinAccessor::setText(const std::string& text) const {
    // The host takes the text during the call, so the pointer only has to last as long as the call
    // does.
    return module->callHost(op(GuiHostRequest::SetText), pinIndex, 0,
                            const_cast<char*>(text.c_str()), 0.0f);
}

std::string PinAccessor::getText() const {
    const HostResult address =
        module->callHost(op(GuiHostRequest::GetText), pinIndex, 0, nullptr, 0.0f);
    // Address 0, meaning no text or no host callback, gives an empty string.
    if (address == 0) return {};
    return std::string(reinterpret_cast<const char*>(address));
}

std::u16string PinAccessor::getListText() const {
    const HostResult size =
        module->callHost(op(GuiHostRequest::ListText), pinIndex, 0, nullptr, 0.0f);
    // Refuses 0, negative answers, and sizes too large to be sent back as the int `value`; an
    // answer of 1000 gives a buffer of 1000 units.
    if (size <= 0 || size > INT_MAX) return {};
    const auto capacity = static_cast<std::size_t>(size);
    // Zeroed, so that units the host leaves unwritten end the text instead of being read.
    std::unique_ptr<char16_t[]> buffer(new (std::nothrow) char16_t[capacity]());
    if (!buffer) return {};
    // The answer to the fill request is ignored; the length comes only from scanning the buffer.
    module->callHost(op(GuiHostRequest::ListText), pinIndex, static_cast<int>(size), buffer.get(),
                     0.0f);
    // A text left unterminated ends at the capacity.
    std::size_t length = 0;
    while (length < capacity && buffer[length] != 0) ++length;
    return std::u16string(buffer.get(), length);
}
