#include "ModuleInstance.h"

#include <algorithm>
#include <cstring>

#include "host/loader/HostError.h"
#include "host/loader/Utf16.h"

namespace host {
namespace {
const char kNoText[] = "";

const char* typeName(PinDataType type) {
    switch (type) {
    case PinDataType::List: return "a list value";
    case PinDataType::Boolean: return "a boolean";
    case PinDataType::Audio: return "audio";
    case PinDataType::Float: return "a float";
    case PinDataType::Integer: return "an integer";
    }
    return "a value of an unknown type";
}

HostError wrongType(const PinInfo& pin, const char* setter) {
    return HostError(pinLabel(pin) + " holds " + typeName(pin.dataType) + ", so " + setter +
                     " cannot set it; use the setter for its type");
}

// Depth of nested changes, undone however the change ends.
class DepthGuard {
public:
    explicit DepthGuard(int& d) : depth(d) { ++depth; }
    ~DepthGuard() { --depth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

private:
    int& depth;
};
} // namespace

ModuleInstance::ModuleInstance(const ModuleLibrary& library, const InstanceOptions& options)
    : requestLog(options.logCapacity) {
    try {
        audioSide = std::make_unique<AudioInstance>(library, &ModuleInstance::hostCallback, this,
                                                    options.blockSize, options.honourSleep);
        store = PinStore(audioSide->pins());
        pinRoutes = PinRoutes(audioSide->pins());
        for (const PinInfo& pin : audioSide->pins()) {
            PinSlot& slot = store[pin.index];
            if (pin.dataType == PinDataType::Audio) {
                std::span<float> samples = audioSide->buffer(pin.index);
                std::fill(samples.begin(), samples.end(), slot.value.real);
                slot.value.address = reinterpret_cast<std::uintptr_t>(samples.data());
            }
            audioSide->writeMember(pin.index, slot.value);
        }
        audioSide->open(options.sampleRate);
        for (const auto& [pin, text] : options.wiredLists) wireList(pin, text);
        if (options.withGui) {
            guiSide = std::make_unique<GuiInstance>(library, &ModuleInstance::hostCallback, this);
            guiSide->open(false);
        }
    } catch (...) {
        closeAll();
        throw;
    }
}

ModuleInstance::~ModuleInstance() { closeAll(); }

void ModuleInstance::closeAll() {
    // The user-interface object first: while it closes, the audio object can still be reached.
    if (guiSide) guiSide->close();
    if (audioSide) audioSide->close();
}

const PinInfo& ModuleInstance::pinChecked(int pin) const {
    if (!pins().contains(pin)) {
        throw HostError("the module has no pin " + std::to_string(pin) + "; its pins are 0 to " +
                        std::to_string(pins().size() - 1));
    }
    return pins()[pin];
}

void ModuleInstance::setFloat(int pin, float value, std::int32_t plugState) {
    const PinInfo& info = pinChecked(pin);
    if (info.dataType != PinDataType::Float) throw wrongType(info, "setFloat");
    changePin(pin, PinValue::ofFloat(value), plugState, Origin::Host);
}

void ModuleInstance::setInteger(int pin, std::int32_t value, std::int32_t plugState) {
    const PinInfo& info = pinChecked(pin);
    if (holdsReal(info.dataType)) throw wrongType(info, "setInteger");
    changePin(pin, PinValue::ofInteger(value), plugState, Origin::Host);
}

void ModuleInstance::setAudioConstant(int pin, float value, std::int32_t plugState) {
    const PinInfo& info = pinChecked(pin);
    if (info.dataType != PinDataType::Audio) throw wrongType(info, "setAudioConstant");
    std::span<float> samples = audioSide->buffer(pin);
    std::fill(samples.begin(), samples.end(), value);
    PinValue changed = PinValue::ofFloat(value);
    changed.address = reinterpret_cast<std::uintptr_t>(samples.data());
    changePin(pin, changed, plugState, Origin::Host);
}

std::span<float> ModuleInstance::audioBuffer(int pin) {
    const PinInfo& info = pinChecked(pin);
    if (info.dataType != PinDataType::Audio) throw wrongType(info, "audioBuffer");
    return audioSide->buffer(pin);
}

void ModuleInstance::announce(int pin, std::int32_t plugState) {
    const PinInfo& info = pinChecked(pin);
    if (info.dataType != PinDataType::Audio) throw wrongType(info, "announce");
    changePin(pin, store[pin].value, plugState, Origin::Host);
}

void ModuleInstance::wireList(int pin, const std::string& listText) {
    const PinInfo& info = pinChecked(pin);
    if (info.dataType != PinDataType::List || !info.isOutput()) {
        throw HostError(pinLabel(info) +
                        " is not a list output, and only a list output is wired to a list; pick a "
                        "list output pin");
    }
    store[pin].wiredList = listText;
    store[pin].listText = utf8ToUtf16(listText);
    if (guiSide) guiSide->dispatch(GuiDispatch::Opcode11, pin);
}

void ModuleInstance::setPinText(int pin, const std::string& text) { store[pinChecked(pin).index].text = text; }

const std::string& ModuleInstance::pinText(int pin) const { return store[pinChecked(pin).index].text; }

PinValue ModuleInstance::pinValue(int pin) const { return store[pinChecked(pin).index].value; }

std::optional<Transmission> ModuleInstance::latestTransmission(int pin) const {
    return store[pinChecked(pin).index].latest;
}

long ModuleInstance::transmissionCount(int pin) const { return store[pinChecked(pin).index].transmissions; }

void ModuleInstance::changePin(int pin, PinValue value, std::int32_t plugState, Origin origin) {
    if (depth >= kMaxRouteDepth) {
        ++dropped;
        return;
    }
    DepthGuard nested(depth);
    const PinInfo& info = pins()[pin];
    value = PinStore::normalised(info.dataType, value);
    store[pin].value = value;
    // What the audio object sent itself is in its member already and goes nowhere back.
    if (origin != Origin::Audio) {
        audioSide->writeMember(pin, value);
        if (pinRoutes.uiWriteReachesAudio(pin)) audioSide->deliver(info.plug, plugState);
    }
    if (guiSide && pinRoutes.notifiesUi(pin)) guiSide->notifyPinChanged(pin);
}

HostResult ModuleInstance::onTransmit(int plug, std::int32_t plugState, std::int32_t clock) {
    const int pin = pins().pinOfPlug(plug);
    if (pin < 0) return 0;
    PinSlot& slot = store[pin];
    PinValue value = audioSide->readMember(pin);
    if (pins()[pin].dataType == PinDataType::Audio) value.real = slot.value.real;
    slot.latest = Transmission{pin, plug, plugState, clock, value};
    ++slot.transmissions;
    changePin(pin, value, plugState, Origin::Audio);
    const int uiInput = pinRoutes.uiInputFedBy(pin);
    if (uiInput >= 0) changePin(uiInput, value, plugState, Origin::Route);
    return 1;
}

HostResult ModuleInstance::writeListText(int pin, int capacity, void* buffer) const {
    static const std::u16string kEmpty;
    const std::u16string& text = store.contains(pin) ? store[pin].listText : kEmpty;
    const auto needed = static_cast<HostResult>(text.size() + 1);
    if (buffer == nullptr) return needed; // size query, terminator included
    if (capacity <= 0) return 0;
    const std::size_t copied = std::min(text.size(), static_cast<std::size_t>(capacity - 1));
    auto* out = static_cast<char16_t*>(buffer);
    std::memcpy(out, text.data(), copied * sizeof(char16_t));
    out[copied] = 0;
    return static_cast<HostResult>(copied + 1);
}

HostResult MODULE_ABI ModuleInstance::hostCallback(ModuleHandle* handle, int opcode, int index, int value,
                                                   void* ptr, float opt) noexcept {
    if (handle == nullptr) return 0;
    // Nothing may leave through the module's frames: a failure answers 0.
    try {
        if (handle->magic == kAudioHandleMagic) {
            auto* self = static_cast<ModuleInstance*>(reinterpret_cast<AudioModuleHandle*>(handle)->hostHandle);
            return self != nullptr ? self->answerAudio(handle, opcode, index, value, ptr, opt) : 0;
        }
        if (handle->magic == kGuiHandleMagic) {
            auto* self = static_cast<ModuleInstance*>(reinterpret_cast<GuiModuleHandle*>(handle)->hostHandle);
            return self != nullptr ? self->answerGui(handle, opcode, index, value, ptr, opt) : 0;
        }
    } catch (...) {
    }
    return 0;
}

HostResult ModuleInstance::answerAudio(ModuleHandle* handle, int opcode, int index, int value, void* ptr,
                                       float opt) {
    requestLog.record({RequestSide::Audio, opcode, index, value, reinterpret_cast<std::intptr_t>(ptr), opt});
    if (!audioSide || reinterpret_cast<ModuleHandle*>(audioSide->handle()) != handle) return 0;
    if (opcode == static_cast<int>(AudioHostRequest::Transmit)) {
        return onTransmit(index, value, static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(ptr)));
    }
    return audioSide->answer(opcode, index, value, ptr, opt);
}

HostResult ModuleInstance::answerGui(ModuleHandle* handle, int opcode, int index, int value, void* ptr,
                                     float opt) {
    requestLog.record({RequestSide::Gui, opcode, index, value, reinterpret_cast<std::intptr_t>(ptr), opt});
    if (!guiSide || reinterpret_cast<ModuleHandle*>(guiSide->handle()) != handle) return 0;
    const bool known = store.contains(index);
    switch (static_cast<GuiHostRequest>(opcode)) {
    case GuiHostRequest::SetText:
        if (!known) return 0;
        store[index].text = ptr != nullptr ? static_cast<const char*>(ptr) : "";
        return 1;
    case GuiHostRequest::GetText:
        return reinterpret_cast<HostResult>(known ? store[index].text.c_str() : kNoText);
    case GuiHostRequest::GetValue: {
        if (ptr == nullptr) return 0;
        const PinValue current = known ? store[index].value : PinValue{};
        const PinDataType type = known ? pins()[index].dataType : PinDataType::Integer;
        // Float pins as floats (audio pins: their constant); everything else as a whole int32.
        if (holdsReal(type)) {
            std::memcpy(ptr, &current.real, sizeof current.real);
        } else {
            std::memcpy(ptr, &current.integer, sizeof current.integer);
        }
        return known ? 1 : 0;
    }
    case GuiHostRequest::SetValue: {
        if (!known || pins()[index].dataType == PinDataType::Audio) return 0;
        const bool isFloat = pins()[index].dataType == PinDataType::Float;
        changePin(index, isFloat ? PinValue::ofFloat(opt) : PinValue::ofInteger(value), kPlugChangedOnce,
                  Origin::Ui);
        return 1;
    }
    case GuiHostRequest::ListText:
        return writeListText(index, value, ptr);
    default:
        return 0; // 8, 18, 19 and 20: nothing the host offers
    }
}

} // namespace host
