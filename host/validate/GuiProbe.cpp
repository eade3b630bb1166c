#include "GuiProbe.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

#include "host/runtime/PinStore.h"
#include "host/loader/Utf16.h"
#include "framework/Opcodes.h"

namespace host {
namespace {
const char kNoText[] = "";

std::u16string wide(const std::string& text) { return utf8ToUtf16(text); }
} // namespace

GuiProbe::GuiProbe(const ModuleLibrary& library, const PinTable& pins, std::uint64_t seed, int nestChance)
    : code(library.keepLoaded()), pinTable(pins), random(seed), nestPercent(nestChance) {
    const auto count = static_cast<std::size_t>(pinTable.size());
    cells.assign(count, 0);
    texts.assign(count, std::string());
    lists.assign(count, std::u16string());
    for (const PinInfo& pin : pinTable) {
        const auto at = static_cast<std::size_t>(pin.index);
        const char* text = pin.defaultText ? pin.defaultText->c_str() : "0";
        cells[at] = isFloatPin(pin.index) ? std::bit_cast<std::uint32_t>(std::strtof(text, nullptr))
                                          : static_cast<std::uint32_t>(std::strtol(text, nullptr, 10));
        if (pin.listText) lists[at] = wide(*pin.listText);
    }
    moduleHandle =
        reinterpret_cast<GuiModuleHandle*>(library.makeCheckedModule(ModuleKind::Gui, &GuiProbe::callback, this));
}

GuiProbe::~GuiProbe() { close(); }

HostResult GuiProbe::open(bool keepPinValues) {
    const HostResult answer = dispatch(static_cast<int>(GuiDispatch::Open), keepPinValues ? 1 : 0);
    opened = true;
    return answer;
}

HostResult GuiProbe::dispatch(int opcode, int index, int value, void* ptr, float opt) {
    if (moduleHandle == nullptr) return 0;
    return moduleHandle->dispatch(reinterpret_cast<ModuleHandle*>(moduleHandle), opcode, index, value, ptr,
                                  opt);
}

HostResult GuiProbe::close() {
    if (moduleHandle == nullptr) return 0;
    GuiModuleHandle* closing = moduleHandle;
    moduleHandle = nullptr;
    opened = false;
    return closing->dispatch(reinterpret_cast<ModuleHandle*>(closing), static_cast<int>(GuiDispatch::Close),
                             0, 0, nullptr, 0.0f);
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

bool GuiProbe::isFloatPin(int pin) const {
    const PinDataType type = pinTable[pin].dataType;
    return type == PinDataType::Float || type == PinDataType::Audio;
}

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
    if (handle == nullptr || handle->magic != kGuiHandleMagic) return 0;
    auto* self = static_cast<GuiProbe*>(reinterpret_cast<GuiModuleHandle*>(handle)->hostHandle);
    if (self == nullptr) return 0;
    try {
        return self->answer(opcode, index, value, ptr, opt);
    } catch (...) {
        return 0; // nothing leaves through the module's frames
    }
}

HostResult GuiProbe::answer(int opcode, int index, int value, void* ptr, float opt) {
    ++requests;
    if (opened && moduleHandle != nullptr && depth < kMaxDepth && random.chance(nestPercent)) {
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
    case GuiHostRequest::ListText: {
        const std::u16string& text = lists[at];
        if (ptr == nullptr) return static_cast<HostResult>(text.size() + 1);
        if (value <= 0) return 0;
        const std::size_t copied = std::min(text.size(), static_cast<std::size_t>(value - 1));
        auto* out = static_cast<char16_t*>(ptr);
        std::memcpy(out, text.data(), copied * sizeof(char16_t));
        out[copied] = 0;
        return static_cast<HostResult>(copied + 1);
    }
    default:
        return 0; // 8, 18, 19, 20 and anything else: nothing this host offers
    }
}

} // namespace host
