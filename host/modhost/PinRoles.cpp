/*
 * Scans the pin table once and keeps, for each role, the index of the first pin with a plug that
 * fits it. Later pins of the same kind are passed over. An output that is not audio counts as a
 * control output only when routes.uiInputFedBy gives a negative value for it.
 */
#include "PinRoles.h"

namespace host {
namespace {
// A negative role is still unfilled, so the first fitting pin wins and later ones leave it alone.
void takeFirst(int& role, int pin) {
    if (role < 0) role = pin;
}
} // namespace

PinRoles findPinRoles(const PinTable& pins, const PinRoutes& routes) {
    PinRoles roles;
    for (const PinInfo& pin : pins) {
        if (!pin.hasPlug()) continue;
        const bool audio = pin.dataType == PinDataType::Audio;
        if (pin.direction == PinDirection::Input) {
            if (audio) takeFirst(roles.audioInput, pin.index);
            if (pin.dataType == PinDataType::Float) takeFirst(roles.floatInput, pin.index);
        } else if (pin.isOutput()) {
            if (audio) takeFirst(roles.audioOutput, pin.index);
            if (pin.dataType == PinDataType::List) takeFirst(roles.listOutput, pin.index);
            // A list output is not audio, so it can fill both listOutput and controlOutput.
            if (!audio && routes.uiInputFedBy(pin.index) < 0) takeFirst(roles.controlOutput, pin.index);
        }
    }
    return roles;
}

} // namespace host
