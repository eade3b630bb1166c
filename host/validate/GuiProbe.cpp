#include "GuiProbe.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

#include "host/runtime/ListTextAnswer.h"
#include "host/runtime/PinDefault.h"
#include "host/runtime/PinStore.h"
#include "host/base/Utf16.h"
#include "framework/Opcodes.h"

namespace host {
namespace {
const char kNoText[] = "";

std::u16string wide(const std::string& text) { return utf8ToUtf16(text); }

bool holdsFloat(const PinInfo& pin) {
    return pin.dataType == PinDataType::Float || pin.dataType == PinDataType::Audio;
}

// Every pin's default text, as the 32 bits request 14 writes.
std::vector<std::uint32_t> defaultCells(const PinTable& pins) {
    std::vector<std::uint32_t> cells;
    for (const PinInfo& pin : pins) {
        const PinValue value = pinDefault(pin).value_or(PinValue{});
        cells.push_back(holdsFloat(pin) ? std::bit_cast<std::uint32_t>(value.real)
                                        : static_cast<std::uint32_t>(value.integer));
    }
    return cells;
}

// Every list pin's own items until a list is wired to it.
std::vector<std::u16string> ownLists(const PinTable& pins) {
    std::vector<std::u16string> lists;
    for (const PinInfo& pin : pins) lists.push_back(pin.listText ? wide(*pin.listText) : std::u16string());
    return lists;
}
} // namespace

GuiProbe::GuiProbe(const ModuleLibrary& library, const PinTable& pins, std::uint64_t seed, int nestChance)
    : pinTable(pins), cells(defaultCells(pins)), texts(static_cast<std::size_t>(pins.size())),
      lists(ownLists(pins)), random(seed), nestPercent(nestChance), object(library, &GuiProbe::callback, this) {}

HostResult GuiProbe::open(bool keepPinValues) {
    const HostResult answer = dispatch(static_cast<int>(GuiDispatch::Open), keepPinValues ? 1 : 0);
    opened = true;
    return answer;
}

HostResult GuiProbe::dispatch(int opcode, int index, int value, void* ptr, float opt) {
    return object.dispatchOpcode(opcode, index, value, ptr, opt);
}

HostResult GuiProbe::close() {
    opened = false;
    return object.close();
}

void GuiProbe::setPin(int pin, std::int32_t integer, float real) {
    if (!pinTable.contains(pin)) return;
    const bool isFloat = isFloatPin(pin);
    const PinValue value = PinStore::normalised(
        pinTable[pin].dataType, isFloat ? PinValue::ofFloat(real) : PinValue::ofInteger(integer));
    cells[static_cast<std::size_t>(pin)] =
        isFloat ? std::bit_cast<std::uint32_t>(value.real) : static_cast<std::uint32_t>(value.integer);
    if ((pinTable[pin].flags & PinFlags::kGuiSide) != 0) notify(pin);
}

void GuiProbe::setList(int pin, const std::string& listText) {
    if (!pinTable.contains(pin)) return;
    lists[static_cast<std::size_t>(pin)] = wide(listText);
    if (opened) dispatch(static_cast<int>(GuiDispatch::Opcode11), pin);
}

bool GuiProbe::isFloatPin(int pin) const { return holdsFloat(pinTable[pin]); }

void GuiProbe::notify(int pin) {
    if (depth >= kMaxDepth) return;
    ++depth;
    dispatch(static_cast<int>(GuiDispatch::PinValueChanged), pin);
    --depth;
}

void GuiProbe::noteBreach(const std::string& what) {
    if (breach.empty()) breach = what;
}

HostResult MODULE_ABI GuiProbe::callback(ModuleHandle* handle, int opcode, int index, int value, void* ptr,
                                         float opt) noexcept {
    auto* self = static_cast<GuiProbe*>(ModuleObject::hostHandleOf(handle));
    if (self == nullptr || handle->magic != kGuiHandleMagic) return 0;
    try {
        return self->answer(opcode, index, value, ptr, opt);
    } catch (...) {
        return 0; // nothing leaves through the module's frames
    }
}

HostResult GuiProbe::answer(int opcode, int index, int value, void* ptr, float opt) {
    ++requests;
    if (opened && !object.isClosed() && depth < kMaxDepth && random.chance(nestPercent)) {
        ++nested;
        notify(random.below(pinTable.size() + 1)); // now and then a pin past the last
    }
    const auto request = static_cast<GuiHostRequest>(opcode);
    const bool pinRequest = request == GuiHostRequest::SetText || request == GuiHostRequest::GetText ||
                            request == GuiHostRequest::GetValue || request == GuiHostRequest::SetValue ||
                            request == GuiHostRequest::ListText;
    if (pinRequest && !pinTable.contains(index)) {
        noteBreach("request " + std::to_string(opcode) + " names pin " + std::to_string(index) +
                   ", which does not exist");
        if (request == GuiHostRequest::GetText) return reinterpret_cast<HostResult>(kNoText);
        return 0;
    }
    const auto at = static_cast<std::size_t>(index);
    switch (request) {
    case GuiHostRequest::SetText:
        if (ptr == nullptr) {
            noteBreach("request 6 for pin " + std::to_string(index) + " passes a null text");
            return 0;
        }
        texts[at] = static_cast<const char*>(ptr);
        return 1;
    case GuiHostRequest::GetText:
        return reinterpret_cast<HostResult>(texts[at].c_str());
    case GuiHostRequest::GetValue:
        if (ptr == nullptr) {
            noteBreach("request 14 for pin " + std::to_string(index) + " passes no cell");
            return 0;
        }
        std::memcpy(ptr, &cells[at], sizeof cells[at]);
        return 1;
    case GuiHostRequest::SetValue:
        setPin(index, value, opt);
        return 1;
    case GuiHostRequest::ListText:
        return answerListText(lists[at], value, ptr);
    default:
        return 0; // 8, 18, 19, 20 and anything else: nothing this host offers
    }
}

} // namespace host
