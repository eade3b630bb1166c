/*
 * Builds a module's pin table by asking its audio-side object for one pin record after another,
 * copying each record's texts into strings of its own. The constructor then numbers the plugs:
 * pins whose flags pass hasAudioSidePlug get 0, 1, ... in pin order. plugToPin maps each plug back
 * to its pin, which pinOfPlug answers with bounds checked.
 */
#include "PinTable.h"

#include "host/loader/HostError.h"
#include "host/base/SafeText.h"
#include "framework/Opcodes.h"

namespace host {
namespace {
std::optional<std::string> optionalText(const char* text) {
    if (text == nullptr) return std::nullopt;
    return std::string(text);
}
} // namespace

PinTable::PinTable(std::vector<PinInfo> described) : pins(std::move(described)) {
    for (PinInfo& pin : pins) {
        // Plugs count only the pins the audio side has, so they drift from the pin indices.
        if (hasAudioSidePlug(pin.flags)) {
            // Example: if pins 0 and 1 are user-interface-only and pin 2 is on the audio side, pin
            // 2 gets plug 0 and pinOfPlug(0) answers 2.
            pin.plug = static_cast<int>(plugToPin.size());
            plugToPin.push_back(pin.index);
        } else {
            pin.plug = -1;
        }
    }
}

PinTable PinTable::read(const ModuleObject& object, const std::string& moduleName) {
    std::vector<PinInfo> described;
    for (int i = 0;; ++i) {
        // The limit is checked before asking for the next pin, so a module describing exactly 256
        // pins throws too.
        if (i == kMaxPins) {
            throw HostError("'" + moduleName + "' describes more than " + std::to_string(kMaxPins) +
                            " pins; its pin description never ends, so the library is broken");
        }
        // The record is cleared each time, so a module that fills only some fields does not
        // inherit the previous pin's values.
        PinProperties record{};
        const HostResult exists = object.dispatch(AudioDispatch::GetPinProperties, i, 0, &record);
        if (exists == 0) break;
        PinInfo pin;
        pin.index = i;
        pin.direction = record.direction;
        pin.dataType = record.dataType;
        // A null name becomes empty, while null texts stay absent, which keeps them distinct from
        // an empty text.
        pin.name = record.name != nullptr ? record.name : "";
        pin.defaultText = optionalText(record.defaultText);
        pin.listText = optionalText(record.listText);
        pin.flags = record.flags;
        pin.valuePtr = record.valuePtr;
        described.push_back(std::move(pin));
    }
    return PinTable(std::move(described));
}

int PinTable::pinOfPlug(int plug) const {
    if (plug < 0 || plug >= plugCount()) return -1;
    return plugToPin[static_cast<std::size_t>(plug)];
}

int PinTable::find(std::string_view name) const {
    for (const PinInfo& pin : pins) {
        // When names repeat, the first pin with the name is returned.
        if (pin.name == name) return pin.index;
    }
    return -1;
}

std::string pinLabel(const PinInfo& pin) {
    return "pin " + std::to_string(pin.index) + " \"" + oneLine(pin.name) + "\"";
}

} // namespace host
