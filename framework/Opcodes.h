// Integer codes of the host boundary, in both directions and for both kinds of object.
#pragma once

#include <cstdint>

// Kinds makeModule creates.
enum class ModuleKind : int {
    Audio = 1,
    Gui = 2,
};

// Host -> audio-side object (handle word 5).
enum class AudioDispatch : int {
    Open = 0,
    Close = 1,
    SetSampleRate = 2,    // opt
    SetBlockSize = 3,     // value
    GetPinProperties = 6, // index, ptr -> 1 if the pin exists
    Opcode8 = 8,
    Opcode12 = 12,
    GetProcessFunction = 13, // -> address of the library's ProcessFunctionReport
};

// Audio-side object -> host.
enum class AudioHostRequest : int {
    Transmit = 0,      // index plug, value PlugState, ptr sample clock
    QueryPlug = 1,     // index plug
    SampleClock = 3,   // -> current sample clock
    TransmitAlt = 4,   // as Transmit
    PlugBuffer = 7,    // index plug -> sample buffer address
    PlugPosition = 8,  // index plug
    Sleep = 10,        // nothing to do until a pin changes
    OpenNotice = 11,   // ptr 100-byte buffer; answer unused
    PlugCount = 14,    // -> number of plugs created for the object
    QueueEvent = 19,   // ptr Event
    ProcessFunctionChanged = 22, // re-read handle word 6
};

// Host -> user-interface-side object (handle word 2). Compared as unsigned: 0 to 12 only.
enum class GuiDispatch : int {
    Open = 0, // index 1: keep the pin values
    Close = 1,
    Opcode2 = 2,
    Opcode3 = 3,
    Opcode4 = 4,
    Opcode5 = 5,
    Opcode6 = 6,
    PinValueChanged = 7, // index pin
    Opcode8 = 8,
    Opcode9 = 9,
    Opcode10 = 10,
    Opcode11 = 11,
    Opcode12 = 12,
};
constexpr unsigned kGuiDispatchLast = 12;

// User-interface-side object -> host.
enum class GuiHostRequest : int {
    SetText = 6,   // ptr text, taken during the call
    GetText = 7,   // -> address of the pin's text
    Request8 = 8,
    GetValue = 14, // ptr 32-bit cell: floats as floats, all else widened to int32
    SetValue = 15, // value, or opt for a float pin
    ListText = 17, // value capacity in UTF-16 units, ptr buffer; size query when ptr is null
    Request18 = 18,
    Request19 = 19,
    Query20 = 20,
};

// Bytes of the uninitialised buffer the rescaler hands over with OpenNotice.
constexpr int kOpenNoticeBufferSize = 100;
