/*
 * Works out once, from the pin table, where each pin's changes go, and then answers for each pin
 * from that result. Pins outside the table answer -1 or false.
 */
#include "PinRoutes.h"

namespace host {

PinRoutes::PinRoutes(const PinTable& pins) : routes(static_cast<std::size_t>(pins.size())) {
    for (const PinInfo& pin : pins) {
        // Indexed by pin.index, so each index must be below pins.size(), as it is when
        // PinTable::read numbers the pins 0, 1, ... in order.
        Route& route = routes[static_cast<std::size_t>(pin.index)];
        route.notifiesUi = (pin.flags & PinFlags::kGuiSide) != 0;
        route.reachesAudio = pin.hasPlug() && !pin.isOutput();
        // Example: if pin 2 is a plugged float output and pin 3 an unplugged float input,
        // uiInputFedBy(2) is 3. The last pin has no next pin, hence the contains test.
        if (pin.hasPlug() && pin.isOutput() && pins.contains(pin.index + 1)) {
            const PinInfo& next = pins[pin.index + 1];
            if (!next.hasPlug() && next.direction == PinDirection::Input && next.dataType == pin.dataType) {
                route.uiInput = next.index;
            }
        }
    }
}

const PinRoutes::Route* PinRoutes::at(int pin) const {
    if (pin < 0 || pin >= static_cast<int>(routes.size())) return nullptr;
    return &routes[static_cast<std::size_t>(pin)];
}

int PinRoutes::uiInputFedBy(int pin) const {
    const Route* route = at(pin);
    return route != nullptr ? route->uiInput : -1;
}

bool PinRoutes::notifiesUi(int pin) const {
    const Route* route = at(pin);
    return route != nullptr && route->notifiesUi;
}

bool PinRoutes::uiWriteReachesAudio(int pin) const {
    const Route* route = at(pin);
    return route != nullptr && route->reachesAudio;
}

} // namespace host
