// The float-to-list module's audio-side object: describes the pins and relays values between
// the "Float" input, the user-interface side and the "List" output. It computes nothing.
#pragma once

#include <cstdint>

#include "framework/AudioModule.h"

class FloatToListAudio final : public AudioModule<FloatToListAudio> {
public:
    // Nothing to process: every block call asks the host to sleep.
    static constexpr StreamPolicy kStreamPolicy = StreamPolicy::EventsOnly;

    using AudioModule::AudioModule;

private:
    void onOpen() override;
    void onPinChanged(PinDeclaration& pin) override;

    // In pin order (FloatToListPins.h). The flag words' side bits come from `side`; the rest
    // are the host's own and pass on unchanged.
    FloatOutput toGui{*this, "DSP 2 GUI - Out", {.hostFlags = kLinkFlags}};
    // The user-interface side's copy of toGui; never used here.
    FloatInput guiSideFloat{*this, "DSP 2 GUI - In", {.side = PinSide::UserInterface, .hostFlags = kLinkFlags}};
    IntegerInput fromGui{*this, "GUI 2 DSP - In", {.side = PinSide::Both, .hostFlags = kReturnFlags}};
    FloatInput floatIn{*this, "Float", {.hostFlags = kSignalFlags}};
    ListOutput listOut{*this, "List", {.hostFlags = kSignalFlags}};
    ListProperty roundingMode{*this, "Rounding Mode",
                              {.defaultText = "0", .listText = "Truncate=0,Round Off,Round Up",
                               .side = PinSide::UserInterface, .hostFlags = kSignalFlags}};
    ListProperty chooseBy{*this, "Choose by ",
                          {.defaultText = "0", .listText = "Value,Index", .side = PinSide::UserInterface,
                           .hostFlags = kSignalFlags}};
    BooleanProperty checkValid{*this, "Check For Valid Choice",
                               {.defaultText = "1", .side = PinSide::UserInterface, .hostFlags = kSignalFlags}};
    BooleanInput update{*this, "Update",
                        {.defaultText = "0", .side = PinSide::UserInterface, .hostFlags = kSignalFlags}};

    // Host-only flag bits, passed on unchanged.
    static constexpr std::int32_t kSignalFlags = 0x20000;
    static constexpr std::int32_t kLinkFlags = 0x30100;   // the path to the user-interface side
    static constexpr std::int32_t kReturnFlags = 0x20100; // the path back
};
