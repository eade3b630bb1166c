// Drives a float-to-list style module: a float into its float input, a list value out of its
// list output, with a list wired to that output. Shared by choose, plot and demo.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ListItems.h"
#include "host/runtime/ModuleInstance.h"
#include "PinAssignment.h"
#include "PinRoles.h"

namespace host {

// A small list for demonstrations and for plots given no list: values 0, 1, 5 and 10, so that
// choosing by value, by index and snapping all give different answers.
inline constexpr const char* kExampleListText = "Off,Low,Mid=5,High=10";

struct Choice {
    float input = 0.0f;
    std::int16_t value = 0;           // what the list output holds afterwards
    const ListItem* item = nullptr;   // the wired list's first item with that value, if any
    bool answered = false;            // the module sent on its list output for this float
};

class ChoiceDriver {
public:
    // Creates the instance (with the user-interface object the module needs) and wires
    // `listText` to its list output. Throws UsageError when the module is not float-to-list
    // shaped or the list is too long, HostError when it cannot be made.
    ChoiceDriver(const ModuleLibrary& library, const std::string& listText);

    // Pins other than the float input and the list output: parsed against this module's pins.
    void set(const PinAssignment& setting);
    void set(const std::string& pinName, const std::string& valueText);
    Choice choose(float input);

    const std::vector<ListItem>& items() const { return listItems; }
    const PinTable& pins() const { return instance->pins(); }
    const PinRoles& roles() const { return pinRoles; }
    ModuleInstance& module() { return *instance; }
    const std::string& moduleName() const { return name; }

    // The inputs and properties a person sets ("Rounding Mode", ...): not the float input, not
    // a pin the two objects use to talk to each other, not an output.
    std::vector<int> settingPins() const;
    // A pin's current value for people: a list pin's item text, else the number.
    std::string valueText(int pin) const;

private:
    std::string name;
    std::unique_ptr<ModuleInstance> instance;
    PinRoles pinRoles;
    std::vector<ListItem> listItems;
};

} // namespace host
