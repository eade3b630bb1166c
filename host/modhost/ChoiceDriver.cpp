/*
 * Wraps one ModuleInstance of a float-to-list module. The constructor makes the instance, finds
 * its float input and list output, refuses any other shape, and wires the list text to that
 * output. set applies assignments to the other pins. choose pushes one float and reads back the
 * list output. settingPins and valueText describe the pins a person can set, for headers and
 * reports.
 */
#include "ChoiceDriver.h"

#include "host/base/NumberText.h"
#include "UsageError.h"

namespace host {

ChoiceDriver::ChoiceDriver(const ModuleLibrary& library, const std::string& listText)
    : name(library.displayName()), listItems(parseListItems(listText)) {
    // listItems is already parsed by the initialiser; this throws UsageError for a list text the
    // module cannot take.
    checkListText(listText);
    InstanceOptions options;
    options.userInterface = UserInterface::IfOffered;
    options.logCapacity = 0;
    instance = std::make_unique<ModuleInstance>(library, options);
    pinRoles = findPinRoles(instance->pins(), instance->routes());
    if (!pinRoles.isFloatToList()) {
        throw UsageError("\"" + name +
                         "\" has no float input and list output, so it is not a float-to-list module; use "
                         "'modhost render' or 'modhost plot' for an audio module");
    }
    // Wired only once the roles are known and the module is confirmed float-to-list.
    instance->wireList(pinRoles.listOutput, listText);
}

void ChoiceDriver::set(const PinAssignment& setting) {
    const PinInfo& pin = instance->pins()[setting.pin];
    // choose sets this pin for every float, so a value given with --set would be overwritten
    // anyway.
    if (setting.pin == pinRoles.floatInput) {
        throw UsageError(pinLabel(pin) + " takes the floats to choose from; give them as arguments or on standard "
                         "input instead of --set");
    }
    applyPinAssignment(*instance, setting);
}

void ChoiceDriver::set(const std::string& pinName, const std::string& valueText) {
    set(parsePinAssignment(instance->pins(), pinName + "=" + valueText, name, false));
}

Choice ChoiceDriver::choose(float input) {
    // answered compares the output's send count before and after the float. When the module does
    // not send, value still reports whatever the output held before.
    const long before = instance->transmissionCount(pinRoles.listOutput);
    instance->setFloat(pinRoles.floatInput, input);
    Choice choice;
    choice.input = input;
    choice.value = static_cast<std::int16_t>(instance->pinValue(pinRoles.listOutput).integer);
    // Null when no item of the wired list has the value.
    choice.item = findListItem(listItems, choice.value);
    choice.answered = instance->transmissionCount(pinRoles.listOutput) > before;
    return choice;
}

std::vector<int> ChoiceDriver::settingPins() const {
    std::vector<int> found;
    const PinRoutes& routes = instance->routes();
    // The first pass marks every pin that some pin's user-interface input is fed from. The second
    // pass skips those, the outputs, the float input and plugged pins on the user-interface side.
    std::vector<bool> routeTarget(static_cast<std::size_t>(pins().size()), false);
    for (const PinInfo& pin : pins()) {
        const int fed = routes.uiInputFedBy(pin.index);
        if (fed >= 0) routeTarget[static_cast<std::size_t>(fed)] = true;
    }
    for (const PinInfo& pin : pins()) {
        const bool talksToOtherSide = (pin.flags & PinFlags::kGuiSide) != 0 && pin.hasPlug();
        if (pin.isOutput() || pin.index == pinRoles.floatInput || talksToOtherSide ||
            routeTarget[static_cast<std::size_t>(pin.index)]) {
            continue;
        }
        found.push_back(pin.index);
    }
    return found;
}

std::string ChoiceDriver::valueText(int pin) const {
    const PinInfo& info = pins()[pin];
    const PinValue value = instance->pinValue(pin);
    // Real-valued pins print as floats. A list pin with its own list text prints the matching
    // item's text. Anything else, including a list value with no item, prints as an integer.
    if (holdsReal(info.dataType)) return formatFloat(value.real);
    if (info.dataType == PinDataType::List && info.listText) {
        const std::vector<ListItem> own = parseListItems(*info.listText);
        if (const ListItem* item = findListItem(own, static_cast<std::int16_t>(value.integer))) return item->text;
    }
    return std::to_string(value.integer);
}

} // namespace host
