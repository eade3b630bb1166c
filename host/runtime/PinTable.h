// The pins of one module as its audio-side object describes them, with the host's plug numbers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/loader/ModuleObject.h"
#include "framework/PinProperties.h"

namespace host {

struct PinInfo {
    int index = 0;
    PinDirection direction = PinDirection::Input;
    PinDataType dataType = PinDataType::List;
    std::string name;
    std::optional<std::string> defaultText;
    std::optional<std::string> listText;
    std::int32_t flags = 0;
    void* valuePtr = nullptr; // the module's member for the value; not owned
    int plug = -1;            // audio-side plug, or -1 for a pin of the user-interface side only

    bool hasPlug() const { return plug >= 0; }
    bool isOutput() const { return direction == PinDirection::Output; }
};

class PinTable {
public:
    PinTable() = default;
    explicit PinTable(std::vector<PinInfo> pins); // numbers the plugs by the flag rule

    // Asks the object for pins 0, 1, ... (dispatch opcode 6, a cleared record each time) until
    // it answers 0. Throws HostError for a module that never stops describing pins.
    static PinTable read(const ModuleObject& object, const std::string& moduleName);

    int size() const { return static_cast<int>(pins.size()); }
    const PinInfo& operator[](int pin) const { return pins[static_cast<std::size_t>(pin)]; }
    bool contains(int pin) const { return pin >= 0 && pin < size(); }
    int plugCount() const { return static_cast<int>(plugToPin.size()); }
    int pinOfPlug(int plug) const; // -1 when there is no such plug
    // -1 when no pin has that name.
    int find(std::string_view name) const;

    std::vector<PinInfo>::const_iterator begin() const { return pins.begin(); }
    std::vector<PinInfo>::const_iterator end() const { return pins.end(); }

    // More pins than any module has; a module past this is taken to be broken.
    static constexpr int kMaxPins = 256;

private:
    std::vector<PinInfo> pins;
    std::vector<int> plugToPin;
};

// "pin 3 \"Float\"": how messages name a pin.
std::string pinLabel(const PinInfo& pin);

} // namespace host
