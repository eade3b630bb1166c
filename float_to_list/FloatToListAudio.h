// The float-to-list module's audio-side object: describes the pins and relays values between
// the "Float" input, the user-interface side and the "List" output. It computes nothing.
#pragma once

#include <cstdint>

#include "framework/AudioModuleBase.h"

class FloatToListAudio final : public AudioModuleBase {
public:
    FloatToListAudio(HostCallback hostCallback, void* hostHandle);
    ~FloatToListAudio() override = default;

    void open() override;
    // [audio thread] keyed on the plug index; no allocation.
    void onPlugStateChange(Plug& plug) override;
    bool getPinProperties(int pinIndex, PinProperties* out) override;

    // [audio thread] the only per-block function: there is never anything to process.
    static void MODULE_ABI sleep(void* object, int sampleOffset, int sampleCount);

private:
    // Pin value members; the host writes the inputs and properties in place.
    float floatIn = 0.0f;          // pin 3 "Float"
    float toGui = 0.0f;            // pin 0 "DSP 2 GUI - Out"
    float guiSideFloat = 0.0f;     // pin 1 "DSP 2 GUI - In"; the ui side's, never used here
    std::int32_t fromGui = 0;      // pin 2 "GUI 2 DSP - In"
    std::int16_t listOut = 0;      // pin 4 "List"
    std::int16_t roundingMode = 0; // pin 5 "Rounding Mode"
    std::int16_t chooseBy = 0;     // pin 6 "Choose by "
    std::uint8_t checkValid = 0;   // pin 7 "Check For Valid Choice"
    std::uint8_t update = 0;       // pin 8 "Update"
};
