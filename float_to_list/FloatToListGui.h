// The float-to-list module's user-interface-side object: reads the list and makes the choice.
#pragma once

#include <cstdint>

#include "ChoiceList.h"
#include "RoundingStep.h"
#include "FloatToListPins.h"
#include "framework/GuiModule.h"

// Pin "Choose by "; any other value chooses nothing (result 0).
enum class ChooseBy : std::int16_t {
    Value = 0,
    Index = 1,
};

class FloatToListGui final : public GuiModule {
public:
    using GuiModule::GuiModule;

    // [ui thread] a fresh open writes the initial pin values; both forms read the settings
    // and load the list, and neither writes a result.
    void onOpen(bool keepPinValues) override;
    // [ui thread] the selection; dropped while busy and before open.
    void onPinChanged(int pinIndex) override;
    // Reload or drop the list, unless the notice is about pin 3.
    void onListWired(int pinIndex) override;
    void onListUnwired(int pinIndex) override;

private:
    // Reads one of the setting pins 5 to 8 again; other pins change nothing.
    void readSetting(int pinIndex);
    std::int32_t choose();

    bool busy = false; // set while working or writing; notifications meanwhile are dropped
    std::int16_t chooseBy = static_cast<std::int16_t>(ChooseBy::Value);
    bool checkValid = false;
    double roundingOffset = kTruncateOffset; // stands for the rounding mode
    bool update = false;                     // reload the list before every computation
    ChoiceList choices;                      // owned
    bool opened = false; // the settings and the list have their values only from open on

    // The host widens list values to 32 bits; they are read whole, as the audio side's are.
    GuiPin<float> fromAudio{*this, kPinDspToGuiIn};
    GuiPin<std::int32_t> result{*this, kPinGuiToDspIn};
    GuiPin<std::int32_t> roundingModePin{*this, kPinRoundingMode};
    GuiPin<std::int32_t> chooseByPin{*this, kPinChooseBy};
    GuiPin<bool> checkValidPin{*this, kPinCheckValid};
    GuiPin<bool> updatePin{*this, kPinUpdate};
};
