/*
 * Builds one module instance around a Host. The constructor makes the audio-side object with the
 * host as its callback handle, writes each pin's stored value into the object's member, opens it,
 * wires the requested lists, then makes and opens the user-interface object if the options ask for
 * one. The setters check that the pin exists and has the right data type before handing the change
 * to the host, and the readers go straight to the host's pin store. Calls into the audio object go
 * through host.call, so any changes made during them are routed after they return.
 */
#include "ModuleInstance.h"

#include <algorithm>

#include "PinNames.h"
#include "host/loader/HostError.h"

namespace host {
namespace {
// Builds the refusal message from the pin's label, its data type and the name of the setter that
// was used.
HostError wrongType(const PinInfo& pin, const char* setter) {
    return HostError(pinLabel(pin) + " holds " + dataTypeValue(pin.dataType) + ", so " + setter +
                     " cannot set it; use the setter for its type");
}

} // namespace

ModuleInstance::ModuleInstance(const ModuleLibrary& library, const InstanceOptions& options)
    : host({.logCapacity = options.logCapacity, .watcher = options.watcher}) {
    try {
        AudioOptions audioOptions;
        audioOptions.blockSize = options.blockSize;
        audioOptions.sampleRate = options.sampleRate;
        audioOptions.honourSleep = options.honourSleep;
        // The host's address is the handle from makeModule on, before attach, so the host must
        // already exist while the object is being made.
        audioSide = std::make_unique<AudioInstance>(library, &Host::entry, &host, audioOptions);
        host.attach(*audioSide);
        for (const PinInfo& pin : audioSide->pins()) {
            PinSlot& slot = host.slot(pin.index);
            // An audio pin's stored real value is spread over its whole buffer as a constant, and
            // the slot then carries the buffer's address; the member written next therefore refers
            // to that buffer.
            if (pin.dataType == PinDataType::Audio) {
                std::span<float> samples = audioSide->buffer(pin.index);
                std::fill(samples.begin(), samples.end(), slot.value.real);
                slot.value.address = reinterpret_cast<std::uintptr_t>(samples.data());
            }
            audioSide->writeMember(pin.index, slot.value);
        }
        // Opening goes through host.call, so any pin changes made during open are routed once it
        // returns.
        host.call([&] { audioSide->open(); });
        // Lists are wired after the audio object opens but before any user-interface object
        // exists. Each one passes this class's own check, so a pin that is not a list output
        // throws.
        for (const auto& [pin, text] : options.wiredLists) wireList(pin, text);
        if (options.userInterface != UserInterface::None) {
            ModuleObject made = options.userInterface == UserInterface::Required
                                    ? library.makeChecked(ModuleKind::Gui, &Host::entry, &host)
                                    : library.makeIfOffered(ModuleKind::Gui, &Host::entry, &host);
            // Only makeIfOffered is expected to answer null; in that case guiSide stays empty and
            // gui() returns null.
            if (made.handle() != nullptr) {
                guiSide = std::make_unique<GuiInstance>(std::move(made));
                host.attach(*guiSide);
                host.openGui(false);
            }
        }
    } catch (...) {
        // Whatever was attached so far is closed before rethrowing; the unique_ptrs then release
        // the objects.
        host.closeObjects();
        throw;
    }
}

ModuleInstance::~ModuleInstance() { host.closeObjects(); }

const PinInfo& ModuleInstance::pinChecked(int pin) const {
    // For a module with 3 pins the message reads "its pins are 0 to 2".
    if (!pins().contains(pin)) {
        throw HostError("the module has no pin " + std::to_string(pin) + "; its pins are 0 to " +
                        std::to_string(pins().size() - 1));
    }
    return pins()[pin];
}

void ModuleInstance::setFloat(int pin, float value, std::int32_t plugState) {
    const PinInfo& info = pinChecked(pin);
    if (info.dataType != PinDataType::Float) throw wrongType(info, "setFloat");
    host.change(pin, PinValue::ofFloat(value), plugState);
}

void ModuleInstance::setInteger(int pin, std::int32_t value, std::int32_t plugState) {
    const PinInfo& info = pinChecked(pin);
    // Any type that holdsReal accepts is refused, so only list, boolean and integer pins get
    // through.
    if (holdsReal(info.dataType)) throw wrongType(info, "setInteger");
    host.change(pin, PinValue::ofInteger(value), plugState);
}

void ModuleInstance::setAudioConstant(int pin, float value, std::int32_t plugState) {
    const PinInfo& info = pinChecked(pin);
    if (info.dataType != PinDataType::Audio) throw wrongType(info, "setAudioConstant");
    std::span<float> samples = audioSide->buffer(pin);
    std::fill(samples.begin(), samples.end(), value);
    // The change carries both the constant and the buffer's address, as the constructor set up for
    // audio pins.
    PinValue changed = PinValue::ofFloat(value);
    changed.address = reinterpret_cast<std::uintptr_t>(samples.data());
    host.change(pin, changed, plugState);
}

std::span<float> ModuleInstance::audioBuffer(int pin) {
    const PinInfo& info = pinChecked(pin);
    if (info.dataType != PinDataType::Audio) throw wrongType(info, "audioBuffer");
    return audioSide->buffer(pin);
}

void ModuleInstance::announce(int pin, std::int32_t plugState) {
    const PinInfo& info = pinChecked(pin);
    if (info.dataType != PinDataType::Audio) throw wrongType(info, "announce");
    // The value sent again is the stored one, buffer address included; only the plug state is new,
    // and the samples are whatever the caller wrote.
    host.change(pin, host.slot(pin).value, plugState);
}

void ModuleInstance::wireList(int pin, const std::string& listText) {
    const PinInfo& info = pinChecked(pin);
    if (info.dataType != PinDataType::List || !info.isOutput()) {
        throw HostError(pinLabel(info) +
                        " is not a list output, and only a list output is wired to a list; pick a "
                        "list output pin");
    }
    host.wireList(pin, listText);
}

const std::string& ModuleInstance::pinText(int pin) const { return host.slot(pinChecked(pin).index).text; }

PinValue ModuleInstance::pinValue(int pin) const { return host.slot(pinChecked(pin).index).value; }

std::optional<Transmission> ModuleInstance::latestTransmission(int pin) const {
    return host.slot(pinChecked(pin).index).latest;
}

long ModuleInstance::transmissionCount(int pin) const { return host.slot(pinChecked(pin).index).transmissions; }

bool ModuleInstance::process(int sampleOffset, int sampleCount) {
    bool called = false;
    // host.call returns nothing, so the result of process is carried out through the captured
    // flag.
    host.call([&] { called = audioSide->process(sampleOffset, sampleCount); });
    return called;
}

void ModuleInstance::setBlockSize(int samples) {
    host.call([&] { audioSide->setBlockSize(samples); });
}

HostResult ModuleInstance::dispatchToGui(GuiDispatch opcode, int index, int value, void* ptr, float opt) {
    return host.dispatchToGui(static_cast<int>(opcode), index, value, ptr, opt);
}

} // namespace host
