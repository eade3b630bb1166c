#include "FloatToListAudio.h"

void FloatToListAudio::onOpen() {
    toGui.set(0.0f); // the host hears of it only with the first Float change
}

void FloatToListAudio::onPinChanged(PinDeclaration& pin) {
    // A host that made fewer plugs gets no transmission through the missing ones.
    if (&pin == &floatIn) {
        toGui.send(floatIn.stored());
    } else if (&pin == &fromGui) {
        listOut.send(static_cast<std::int16_t>(fromGui.stored())); // the low 16 bits, signed
    }
}
