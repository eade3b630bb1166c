#include "FloatToListGui.h"

#include "FloatToListPins.h"

namespace {
// Clears the flag on every way out, so that a failed host request never leaves the object
// dropping every notification for good.
class BusyScope {
public:
    explicit BusyScope(bool& flag) : flag(flag) { flag = true; }
    ~BusyScope() { flag = false; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    bool& flag;
};

std::int16_t low16(std::int32_t v) { return static_cast<std::int16_t>(v); }
} // namespace

void FloatToListGui::onOpen(bool keepPinValues) {
    opened = true;
    if (!keepPinValues) {
        choices.reset();
        // The host may answer each write with a notification; those are dropped.
        BusyScope writing(busy);
        result.write(0);
        fromAudio.write(0.0f);
        roundingModePin.write(kInitialRoundingMode);
        chooseByPin.write(kInitialChooseBy);
        checkValidPin.write(kInitialCheckValid != 0); // sent as the integer 1 or 0
        updatePin.write(kInitialUpdate != 0);
    }
    busy = false;

    readSetting(kPinChooseBy);
    readSetting(kPinCheckValid);
    readSetting(kPinRoundingMode);
    // The one guarded request: a failing read of Update leaves it off and open goes on.
    try {
        readSetting(kPinUpdate);
    } catch (...) {
        update = false;
    }
    choices.loadFromHost(*this, kPinList);
}

void FloatToListGui::onPinChanged(int changedPin) {
    if (!opened || busy) return;
    BusyScope working(busy);

    readSetting(changedPin);
    // Turning Update on reloads at once: the setting was read just above.
    if (update) choices.loadFromHost(*this, kPinList);

    std::int32_t out = choose();
    if (checkValid) out = choices.valueAt(choices.nearestIndex(low16(out)));
    result.write(out);
}

void FloatToListGui::onListWired(int pinIndex) {
    if (pinIndex != kPinFloat) choices.loadFromHost(*this, kPinList);
}

void FloatToListGui::onListUnwired(int pinIndex) {
    if (pinIndex != kPinFloat) choices.reset();
}

void FloatToListGui::readSetting(int pinIndex) {
    switch (pinIndex) {
    case kPinRoundingMode:
        roundingOffset = roundingOffsetFor(roundingModePin.read());
        break;
    case kPinChooseBy:
        chooseBy = low16(chooseByPin.read());
        break;
    case kPinCheckValid:
        checkValid = checkValidPin.read();
        break;
    case kPinUpdate:
        update = updatePin.read();
        break;
    default:
        break;
    }
}

std::int32_t FloatToListGui::choose() {
    switch (static_cast<ChooseBy>(chooseBy)) {
    case ChooseBy::Value:
        // The whole 32 bits go out; the audio side keeps the low 16.
        return roundStep(fromAudio.read(), roundingOffset);
    case ChooseBy::Index:
        return choices.valueAt(low16(roundStep(fromAudio.read(), roundingOffset)));
    }
    return 0; // chooses nothing, and the float is not read
}
