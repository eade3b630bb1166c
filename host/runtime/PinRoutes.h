// Where a pin change travels between the audio-side and the user-interface-side object of one
// module instance, read from the pin table alone (see README.md, "Routing").
#pragma once

#include <vector>

#include "PinTable.h"

namespace host {

class PinRoutes {
public:
    PinRoutes() = default;
    explicit PinRoutes(const PinTable& pins);

    // The user-interface-only input that receives what the audio side transmits on `pin`, or
    // -1: the next pin, when `pin` is an audio-side output and the next pin is an input of the
    // same data type without a plug.
    int uiInputFedBy(int pin) const;
    // The user-interface object hears (dispatch opcode 7) about changes of its own pins, the
    // ones flagged 0x400, whoever made the change.
    bool notifiesUi(int pin) const;
    // A value the user-interface object writes to this pin reaches the audio object as an
    // Event: every pin with a plug that the audio object does not itself send on.
    bool uiWriteReachesAudio(int pin) const;

private:
    struct Route {
        int uiInput = -1;
        bool notifiesUi = false;
        bool reachesAudio = false;
    };
    const Route* at(int pin) const;
    std::vector<Route> routes;
};

} // namespace host
