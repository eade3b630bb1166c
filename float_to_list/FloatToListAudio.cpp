#include "FloatToListAudio.h"

#include "FloatToListPins.h"
#include "framework/Opcodes.h"

namespace {
// Host-only flag words, passed on unchanged; 0x400 marks the ui-side pins without a Plug,
// and 0x8000 gives pin 2 one all the same.
constexpr std::int32_t kFlagsDspToGuiOut = 0x30100;
constexpr std::int32_t kFlagsDspToGuiIn = 0x30500;
constexpr std::int32_t kFlagsGuiToDspIn = 0x28500;
constexpr std::int32_t kFlagsSignal = 0x20000;
constexpr std::int32_t kFlagsSetting = 0x20400;

struct PinRow {
    const char* name;
    PinDirection direction;
    PinDataType dataType;
    std::int32_t flags;
    const char* defaultText; // null: not written
    const char* listText;    // null: not written
};

constexpr PinRow kPins[kFloatToListPinCount] = {
    {"DSP 2 GUI - Out", PinDirection::Output, PinDataType::Float, kFlagsDspToGuiOut, nullptr,
     nullptr},
    {"DSP 2 GUI - In", PinDirection::Input, PinDataType::Float, kFlagsDspToGuiIn, nullptr,
     nullptr},
    {"GUI 2 DSP - In", PinDirection::Input, PinDataType::Integer, kFlagsGuiToDspIn, nullptr,
     nullptr},
    {"Float", PinDirection::Input, PinDataType::Float, kFlagsSignal, nullptr, nullptr},
    {"List", PinDirection::Output, PinDataType::List, kFlagsSignal, nullptr, nullptr},
    {"Rounding Mode", PinDirection::Property, PinDataType::List, kFlagsSetting, "0",
     "Truncate=0,Round Off,Round Up"},
    {"Choose by ", PinDirection::Property, PinDataType::List, kFlagsSetting, "0", "Value,Index"},
    {"Check For Valid Choice", PinDirection::Property, PinDataType::Boolean, kFlagsSetting, "1",
     nullptr},
    {"Update", PinDirection::Input, PinDataType::Boolean, kFlagsSetting, "0", nullptr},
};
} // namespace

FloatToListAudio::FloatToListAudio(HostCallback hostCallback, void* hostHandle)
    : AudioModuleBase(hostCallback, hostHandle) {}

void FloatToListAudio::open() {
    setProcessFunction(&FloatToListAudio::sleep, 0, 0, 0);
    AudioModuleBase::open();
    toGui = 0.0f; // the host hears of it only with the first Float change
}

bool FloatToListAudio::getPinProperties(int pinIndex, PinProperties* out) {
    if (pinIndex < 0 || pinIndex >= kFloatToListPinCount || out == nullptr) return false;
    void* const members[kFloatToListPinCount] = {&toGui,    &guiSideFloat, &fromGui,
                                                 &floatIn,  &listOut,      &roundingMode,
                                                 &chooseBy, &checkValid,   &update};
    const PinRow& row = kPins[pinIndex];
    out->valuePtr = members[pinIndex];
    out->direction = row.direction;
    out->dataType = row.dataType;
    out->name = row.name;
    if (row.defaultText != nullptr) out->defaultText = row.defaultText;
    if (row.listText != nullptr) out->listText = row.listText;
    out->flags = row.flags;
    return true;
}

void FloatToListAudio::onPlugStateChange(Plug& plug) {
    // A host that made fewer plugs gets no transmission through the missing ones.
    switch (plug.index) {
    case kPlugFloat:
        toGui = floatIn;
        if (hasPlug(kPlugDspToGuiOut))
            this->plug(kPlugDspToGuiOut).transmit(sampleClock(), kPlugChangedOnce);
        break;
    case kPlugGuiToDspIn:
        listOut = static_cast<std::int16_t>(fromGui); // the low 16 bits, signed
        if (hasPlug(kPlugList)) this->plug(kPlugList).transmit(sampleClock(), kPlugChangedOnce);
        break;
    default:
        break;
    }
}

void MODULE_ABI FloatToListAudio::sleep(void* object, int, int) {
    static_cast<FloatToListAudio*>(object)->callHost(static_cast<int>(AudioHostRequest::Sleep), 0,
                                                     0, nullptr, 0.0f);
}
