// Pin and plug numbers of the float-to-list module, shared by its two objects.
#pragma once

// Pin indices, as the audio side describes them and the user-interface side addresses them.
enum FloatToListPin : int {
    kPinDspToGuiOut = 0,  // "DSP 2 GUI - Out": the incoming float, sent on to the ui side
    kPinDspToGuiIn = 1,   // "DSP 2 GUI - In": that float as the ui side receives it
    kPinGuiToDspIn = 2,   // "GUI 2 DSP - In": the ui side's result, back to the audio side
    kPinFloat = 3,        // "Float"
    kPinList = 4,         // "List"
    kPinRoundingMode = 5, // "Rounding Mode"
    kPinChooseBy = 6,     // "Choose by "
    kPinCheckValid = 7,   // "Check For Valid Choice"
    kPinUpdate = 8,       // "Update"
    kFloatToListPinCount = 9,
};

// Audio-side plugs: the ui-side pins 1 and 5 to 8 have none, so plugs and pins differ.
enum FloatToListPlug : int {
    kPlugDspToGuiOut = 0, // pin 0
    kPlugGuiToDspIn = 1,  // pin 2
    kPlugFloat = 2,       // pin 3
    kPlugList = 3,        // pin 4
    kFloatToListPlugCount = 4,
};

// Values the ui side writes at a fresh open; the same as the default texts of the pin table.
constexpr int kInitialRoundingMode = 0; // "Truncate"
constexpr int kInitialChooseBy = 0;     // "Value"
constexpr int kInitialCheckValid = 1;
constexpr int kInitialUpdate = 0;
