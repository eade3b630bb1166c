/*
 * Runs a user-interface object against a Host that tells it of each change at once and reports
 * every request to the probe as its watcher. Members are built in declaration order, so the host
 * exists before the object, and attach links them once both are made. Each request is counted, may
 * first get a nested notification, and is checked until the first breach is recorded.
 */
#include "GuiProbe.h"

#include "framework/Opcodes.h"

namespace host {
GuiProbe::GuiProbe(const ModuleLibrary& library, const PinTable& pins, std::uint64_t seed, int nestChance)
    : random(seed), nestPercent(nestChance), host({.delivery = ChangeDelivery::AtOnce, .watcher = this}, pins),
      object(library, &Host::entry, &host) {
    host.attach(object);
}

void GuiProbe::setPin(int pin, std::int32_t integer, float real) {
    // Pins outside the table are ignored; a type that holds a real gets the float, any other the
    // integer.
    if (!host.pins().contains(pin)) return;
    const bool isFloat = holdsReal(host.pins()[pin].dataType);
    host.change(pin, isFloat ? PinValue::ofFloat(real) : PinValue::ofInteger(integer));
}

void GuiProbe::requested(const HostRequest& request) {
    ++requests;
    const int count = host.pins().size();
    // Nests only while the host allows it; an index equal to the pin count is one past the last
    // pin.
    if (host.canTellGuiAtOnce() && random.chance(nestPercent)) {
        ++nested;
        host.tellGuiAtOnce(random.below(count + 1)); // now and then a pin past the last
    }
    const auto opcode = static_cast<GuiHostRequest>(request.opcode);
    const bool pinRequest = opcode == GuiHostRequest::SetText || opcode == GuiHostRequest::GetText ||
                            opcode == GuiHostRequest::GetValue || opcode == GuiHostRequest::SetValue ||
                            opcode == GuiHostRequest::ListText;
    // Counting and nesting go on after a breach, but only the first is kept.
    if (!breach.empty()) return;
    if (pinRequest && !host.pins().contains(request.index)) {
        breach = "request " + std::to_string(request.opcode) + " names pin " + std::to_string(request.index) +
                 ", which does not exist";
    } else if (opcode == GuiHostRequest::SetText && request.ptr == nullptr) {
        breach = "request 6 for pin " + std::to_string(request.index) + " passes a null text";
    } else if (opcode == GuiHostRequest::GetValue && request.ptr == nullptr) {
        breach = "request 14 for pin " + std::to_string(request.index) + " passes no cell";
    }
}

} // namespace host
