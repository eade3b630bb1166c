// The values and texts of all pins of one module instance: one store that the audio-side and
// the user-interface-side object share through the host.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "PinTable.h"
#include "PinValue.h"

namespace host {

struct PinSlot {
    PinValue value;
    std::string text;                        // what request 6 gave last; request 7 answers it
    std::optional<std::string> wiredList;    // list outputs: items of the list wired to them
    std::u16string listText;                 // the UTF-16 text request 17 answers
    std::optional<Transmission> latest;      // outputs: what the audio object sent last
    long transmissions = 0;
};

class PinStore {
public:
    PinStore() = default;
    // Every pin starts at its default text read as a number (0 without one); list pins answer
    // their own item text until a list is wired to them.
    explicit PinStore(const PinTable& pins);

    bool contains(int pin) const { return pin >= 0 && pin < static_cast<int>(slots.size()); }
    PinSlot& operator[](int pin) { return slots[static_cast<std::size_t>(pin)]; }
    const PinSlot& operator[](int pin) const { return slots[static_cast<std::size_t>(pin)]; }

    // `value` cut to what a member of `type` can hold: list values to 16 bits, booleans to 0 or 1.
    static PinValue normalised(PinDataType type, PinValue value);

private:
    std::vector<PinSlot> slots;
};

} // namespace host
