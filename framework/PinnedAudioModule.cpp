/*
 * Keeps the module's pins as a singly linked list in declaration order, built by add as each pin
 * member is constructed. Host description requests search that list by index, bindPlugs ties each
 * pin to the plug holding its value member, and the stream helpers walk the same list.
 */
#include "PinnedAudioModule.h"

#include "Opcodes.h"

PinnedAudioModule::PinnedAudioModule(HostCallback hostCallback, void* hostHandle)
    : AudioModuleBase(hostCallback, hostHandle) {}

void PinnedAudioModule::add(PinDeclaration& pin) {
    // The index is the count of pins added before this one: the third pin declared gets 2, and
    // appending at the tail keeps list order equal to index order.
    pin.pinIndex = declaredPins++;
    if (lastPin != nullptr) lastPin->next = &pin;
    else firstPin = &pin;
    lastPin = &pin;
    // Audio pins past the sixteenth are still counted, and that count makes audioBuffersReady walk
    // the list instead of reading the array.
    if (pin.pinDataType == PinDataType::Audio) {
        if (audioPins < kListedAudioPins)
            audioMembers[audioPins] = static_cast<float* const*>(pin.valueMember);
        ++audioPins;
    }
}

bool PinnedAudioModule::getPinProperties(int pinIndex, PinProperties* out) {
    // A negative index or a null record gives false, as does an index that no pin has.
    if (pinIndex < 0 || out == nullptr) return false;
    for (const PinDeclaration* pin = firstPin; pin != nullptr; pin = pin->next) {
        if (pin->pinIndex == pinIndex) {
            pin->describe(*out);
            return true;
        }
    }
    return false;
}

void PinnedAudioModule::bindPlugs() {
    // The base built the table from the pins' descriptions: a pin's plug is the one that
    // holds the pin's own value member.
    for (PinDeclaration* pin = firstPin; pin != nullptr; pin = pin->next) {
        // Cleared first, so a pin whose member no plug holds ends with no plug rather than one
        // from an earlier binding.
        pin->plug = nullptr;
        for (int i = 0; i < plugCount(); ++i) {
            if (hasPlug(i) && plug(i).valuePtr == pin->valueMember) {
                pin->plug = &plug(i);
                break;
            }
        }
    }
}

PinDeclaration* PinnedAudioModule::pinOfPlug(const Plug& plug) const {
    for (PinDeclaration* pin = firstPin; pin != nullptr; pin = pin->next) {
        if (pin->plug == &plug) return pin;
    }
    return nullptr;
}

bool PinnedAudioModule::anyInputStreaming() const {
    for (const PinDeclaration* pin = firstPin; pin != nullptr; pin = pin->next) {
        if (pin->pinDirection == PinDirection::Input && pin->pinDataType == PinDataType::Audio &&
            pin->plugState() >= kPlugStreaming) {
            return true;
        }
    }
    return false;
}

void PinnedAudioModule::announceOutputsStreaming() {
    // Read once, so every output announces from the same sample.
    const int clock = sampleClock();
    for (const PinDeclaration* pin = firstPin; pin != nullptr; pin = pin->next) {
        if (pin->pinDirection == PinDirection::Output && pin->pinDataType == PinDataType::Audio &&
            pin->plug != nullptr) {
            pin->plug->transmit(clock, kPlugStreaming);
        }
    }
}

bool PinnedAudioModule::walkAudioPinsForBuffers() const {
    for (const PinDeclaration* pin = firstPin; pin != nullptr; pin = pin->next) {
        if (pin->pinDataType == PinDataType::Audio &&
            *static_cast<float* const*>(pin->valueMember) == nullptr) {
            return false;
        }
    }
    return true;
}

void PinnedAudioModule::requestSleep() {
    callHost(static_cast<int>(AudioHostRequest::Sleep), 0, 0, nullptr, 0.0f);
}

void PinnedAudioModule::countDown(int sampleCount) {
    // Once run out the count stays put rather than running on towards overflow.
    if (samplesUntilSleep > 0 && sampleCount > 0) samplesUntilSleep -= sampleCount;
    if (samplesUntilSleep <= 0) requestSleep();
}
