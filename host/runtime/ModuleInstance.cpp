#include "ModuleInstance.h"

#include <algorithm>
#include <cstring>

#include "ListTextAnswer.h"
#include "host/loader/HostError.h"
#include "host/base/Utf16.h"

namespace host {
namespace {
const char kNoText[] = "";

// What one call into an object may queue; past it the object is changing pins in a loop.
constexpr std::size_t kPendingCapacity = ModuleInstance::kMaxChangesPerCall;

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
} // namespace

// Every call the host makes into one of the objects: counted while it runs, and what the
// objects changed meanwhile routed once the outermost call has returned, so that no object is
// entered again from inside a call into either.
class ModuleInstance::ModuleCall {
public:
    explicit ModuleCall(ModuleInstance& owner) : instance(owner) {
        instance.deepestNesting = std::max(instance.deepestNesting, ++instance.nesting);
    }
    ~ModuleCall() { --instance.nesting; }
    ModuleCall(const ModuleCall&) = delete;
    ModuleCall& operator=(const ModuleCall&) = delete;

    template <class Call>
    static void run(ModuleInstance& instance, Call&& call) {
        {
            const ModuleCall entered(instance);
            call();
        }
        if (instance.nesting == 0) instance.routePending();
    }

private:
    ModuleInstance& instance;
};

ModuleInstance::ModuleInstance(const ModuleLibrary& library, const InstanceOptions& options)
    : requestLog(options.logCapacity) {
    pending.reserve(kPendingCapacity);
    try {
        AudioOptions audioOptions;
        audioOptions.blockSize = options.blockSize;
        audioOptions.sampleRate = options.sampleRate;
        audioOptions.honourSleep = options.honourSleep;
        audioSide = std::make_unique<AudioInstance>(library, &ModuleInstance::hostCallback, this, audioOptions);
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
        ModuleCall::run(*this, [&] { audioSide->open(); });
        for (const auto& [pin, text] : options.wiredLists) wireList(pin, text);
        if (options.userInterface != UserInterface::None) {
            ModuleObject made = options.userInterface == UserInterface::Required
                                    ? library.makeChecked(ModuleKind::Gui, &ModuleInstance::hostCallback, this)
                                    : library.makeIfOffered(ModuleKind::Gui, &ModuleInstance::hostCallback, this);
            if (made.handle() != nullptr) {
                guiSide = std::make_unique<GuiInstance>(std::move(made));
                ModuleCall::run(*this, [&] { guiSide->open(false); });
            }
        }
    } catch (...) {
        closeAll();
        throw;
    }
}

ModuleInstance::~ModuleInstance() { closeAll(); }

void ModuleInstance::closeAll() {
    // The user-interface object first: while it closes, the audio object can still be reached.
    // What either changes while closing goes nowhere.
    routing = true;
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
    dispatchToGui(GuiDispatch::Opcode11, pin);
}

const std::string& ModuleInstance::pinText(int pin) const { return store[pinChecked(pin).index].text; }

PinValue ModuleInstance::pinValue(int pin) const { return store[pinChecked(pin).index].value; }

std::optional<Transmission> ModuleInstance::latestTransmission(int pin) const {
    return store[pinChecked(pin).index].latest;
}

long ModuleInstance::transmissionCount(int pin) const { return store[pinChecked(pin).index].transmissions; }

bool ModuleInstance::process(int sampleOffset, int sampleCount) {
    bool called = false;
    ModuleCall::run(*this, [&] { called = audioSide->process(sampleOffset, sampleCount); });
    return called;
}

void ModuleInstance::setBlockSize(int samples) {
    ModuleCall::run(*this, [&] { audioSide->setBlockSize(samples); });
}

HostResult ModuleInstance::dispatchToGui(GuiDispatch opcode, int index, int value, void* ptr, float opt) {
    HostResult answer = 0;
    if (guiSide) ModuleCall::run(*this, [&] { answer = guiSide->dispatch(opcode, index, value, ptr, opt); });
    return answer;
}

void ModuleInstance::changePin(int pin, PinValue value, std::int32_t plugState, Origin origin) {
    value = PinStore::normalised(pins()[pin].dataType, value);
    store[pin].value = value;
    propagate(PendingChange{pin, value, plugState, origin});
}

void ModuleInstance::propagate(const PendingChange& change) {
    const PinInfo& info = pins()[change.pin];
    // What the audio object sent itself is in its member already and goes nowhere back.
    if (change.origin != Origin::Audio) {
        audioSide->writeMember(change.pin, change.value);
        if (pinRoutes.uiWriteReachesAudio(change.pin)) {
            ModuleCall::run(*this, [&] { audioSide->deliver(info.plug, change.plugState); });
        }
    }
    if (guiSide && change.origin != Origin::Gui && pinRoutes.notifiesUi(change.pin)) {
        ModuleCall::run(*this, [&] { guiSide->notifyPinChanged(change.pin); });
    }
    const int uiInput = change.origin == Origin::Audio ? pinRoutes.uiInputFedBy(change.pin) : -1;
    if (uiInput >= 0) changePin(uiInput, change.value, change.plugState, Origin::Host);
}

void ModuleInstance::queue(const PendingChange& change) {
    if (pending.size() == pending.capacity()) {
        ++dropped; // never grows: this may be the audio thread
        return;
    }
    pending.push_back(change);
}

void ModuleInstance::routePending() {
    if (routing) return; // the loop below is running further up the stack
    routing = true;
    int routed = 0;
    while (nextPending < pending.size()) {
        if (routed == kMaxChangesPerCall) {
            dropped += static_cast<long>(pending.size() - nextPending);
            break;
        }
        const PendingChange change = pending[nextPending++];
        ++routed;
        try {
            propagate(change);
        } catch (...) {
            ++dropped; // a module that broke the contract on the way; the rest still goes
        }
    }
    pending.clear();
    nextPending = 0;
    routing = false;
}

HostResult ModuleInstance::onTransmit(int plug, std::int32_t plugState, std::int32_t clock) {
    const int pin = pins().pinOfPlug(plug);
    if (pin < 0) return 0;
    PinSlot& slot = store[pin];
    // The member is read now: the object may change it again before the change is routed.
    PinValue value = audioSide->readMember(pin);
    if (pins()[pin].dataType == PinDataType::Audio) value.real = slot.value.real;
    slot.latest = Transmission{pin, plug, plugState, clock, value};
    ++slot.transmissions;
    value = PinStore::normalised(pins()[pin].dataType, value);
    slot.value = value;
    queue(PendingChange{pin, value, plugState, Origin::Audio});
    return 1;
}

HostResult MODULE_ABI ModuleInstance::hostCallback(ModuleHandle* handle, int opcode, int index, int value,
                                                   void* ptr, float opt) noexcept {
    auto* self = static_cast<ModuleInstance*>(ModuleObject::hostHandleOf(handle));
    if (self == nullptr) return 0;
    // Nothing may leave through the module's frames: a failure answers 0.
    try {
        if (self->audioSide && self->audioSide->madeRequest(handle)) {
            return self->answerAudio(opcode, index, value, ptr, opt);
        }
        if (self->guiSide && self->guiSide->madeRequest(handle)) {
            return self->answerGui(opcode, index, value, ptr, opt);
        }
        // An object asking before the host holds it (inside makeModule) or after it closed.
        const RequestSide side = handle->magic == kAudioHandleMagic ? RequestSide::Audio : RequestSide::Gui;
        self->requestLog.record({side, opcode, index, value, reinterpret_cast<std::intptr_t>(ptr), opt});
    } catch (...) {
    }
    return 0;
}

HostResult ModuleInstance::answerAudio(int opcode, int index, int value, void* ptr, float opt) {
    requestLog.record({RequestSide::Audio, opcode, index, value, reinterpret_cast<std::intptr_t>(ptr), opt});
    if (opcode == static_cast<int>(AudioHostRequest::Transmit)) {
        return onTransmit(index, value, static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(ptr)));
    }
    return audioSide->answer(opcode, index, value, ptr, opt);
}

HostResult ModuleInstance::answerGui(int opcode, int index, int value, void* ptr, float opt) {
    requestLog.record({RequestSide::Gui, opcode, index, value, reinterpret_cast<std::intptr_t>(ptr), opt});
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
        const PinDataType type = pins()[index].dataType;
        const PinValue changed =
            PinStore::normalised(type, type == PinDataType::Float ? PinValue::ofFloat(opt) : PinValue::ofInteger(value));
        // Stored now, so that the object reads back what it wrote; routed once its call returns.
        store[index].value = changed;
        queue(PendingChange{index, changed, kPlugChangedOnce, Origin::Gui});
        return 1;
    }
    case GuiHostRequest::ListText:
        return answerListText(store.contains(index) ? std::u16string_view(store[index].listText)
                                                    : std::u16string_view(),
                              value, ptr);
    default:
        return 0; // 8, 18, 19 and 20: nothing the host offers
    }
}

} // namespace host
