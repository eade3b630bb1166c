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

FloatToListGui::FloatToListGui(HostCallback hostCallback, void* hostHandle)
    : GuiModuleBase(hostCallback, hostHandle) {}

void FloatToListGui::open(bool keepPinValues) {
    GuiModuleBase::open(keepPinValues);
    opened = true;
    if (!keepPinValues) {
        choices.reset();
        // The host may answer each write with a notification; those are dropped.
        BusyScope writing(busy);
        setPinInt(kPinGuiToDspIn, 0);
        setPinFloat(kPinDspToGuiIn, 0.0f);
        setPinInt(kPinRoundingMode, kInitialRoundingMode);
        setPinInt(kPinChooseBy, kInitialChooseBy);
        setPinInt(kPinCheckValid, kInitialCheckValid);
        setPinInt(kPinUpdate, kInitialUpdate);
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

void FloatToListGui::onPinValueChanged(PinAccessor& pin) {
    if (!opened || busy) return;
    const int changedPin = pin.pinIndex;
    BusyScope working(busy);

    readSetting(changedPin);
    // Turning Update on reloads at once: the setting was read just above.
    if (update) choices.loadFromHost(*this, kPinList);

    std::int32_t out = choose();
    if (checkValid) out = choices.valueAt(choices.nearestIndex(low16(out)));
    setPinInt(kPinGuiToDspIn, out);
}

void FloatToListGui::onGuiOpcode11(int pinIndex) {
    if (pinIndex != kPinFloat) choices.loadFromHost(*this, kPinList);
}

void FloatToListGui::onGuiOpcode12(int pinIndex) {
    if (pinIndex != kPinFloat) choices.reset();
}

void FloatToListGui::readSetting(int pinIndex) {
    switch (pinIndex) {
    case kPinRoundingMode:
        roundingOffset = roundingOffsetFor(getPinInt(kPinRoundingMode));
        break;
    case kPinChooseBy:
        chooseBy = low16(getPinInt(kPinChooseBy));
        break;
    case kPinCheckValid:
        checkValid = getPinBool(kPinCheckValid);
        break;
    case kPinUpdate:
        update = getPinBool(kPinUpdate);
        break;
    default:
        break;
    }
}

std::int32_t FloatToListGui::choose() {
    switch (static_cast<ChooseBy>(chooseBy)) {
    case ChooseBy::Value:
        // The whole 32 bits go out; the audio side keeps the low 16.
        return roundStep(getPinFloat(kPinDspToGuiIn), roundingOffset);
    case ChooseBy::Index:
        return choices.valueAt(low16(roundStep(getPinFloat(kPinDspToGuiIn), roundingOffset)));
    }
    return 0; // chooses nothing, and the float is not read
}
