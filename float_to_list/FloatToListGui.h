// The float-to-list module's user-interface-side object: reads the list and makes the choice.
#pragma once

#include <cstdint>

#include "ChoiceList.h"
#include "RoundingStep.h"
#include "framework/GuiModuleBase.h"

// Pin "Choose by "; any other value chooses nothing (result 0).
enum class ChooseBy : std::int16_t {
    Value = 0,
    Index = 1,
};

class FloatToListGui final : public GuiModuleBase {
public:
    FloatToListGui(HostCallback hostCallback, void* hostHandle);
    ~FloatToListGui() override = default;

    // [ui thread] a fresh open writes the initial pin values; both forms read the settings
    // and load the list, and neither writes a result.
    void open(bool keepPinValues) override;
    // [ui thread] the selection; dropped while busy and before open.
    void onPinValueChanged(PinAccessor& pin) override;
    // Reload (11) or drop (12) the list, unless the notice is about pin 3.
    void onGuiOpcode11(int pinIndex) override;
    void onGuiOpcode12(int pinIndex) override;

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
};
