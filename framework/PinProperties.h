// Description of one pin, filled on request by an audio-side object (dispatch opcode 6).
#pragma once

#include <cstddef>
#include <cstdint>

#include "ModuleAbi.h"

enum class PinDirection : std::int32_t {
    Input = 0,
    Output = 1,
    Property = 3, // set in the host's properties panel; still has a value member
};

// The width of the value member follows from the data type.
enum class PinDataType : std::int32_t {
    List = 0,    // 16-bit signed: the chosen item's value
    Boolean = 4, // one byte, 0 or 1
    Audio = 5,   // pointer to a buffer of 32-bit float samples
    Float = 6,   // 32-bit float
    Integer = 8, // 32-bit signed
};

// Flag bits the framework acts on; all other bits pass to the host unchanged.
namespace PinFlags {
constexpr std::int32_t kRepeatLast = 0x8;         // the last pin repeats for extra plugs
constexpr std::int32_t kGuiSide = 0x400;          // no Plug on the audio side...
constexpr std::int32_t kAlsoAudioSide = 0x8000;   // ...unless this bit is set too
} // namespace PinFlags

// Host-owned; the caller clears all eight words first and the filler writes only what the
// pin needs.
struct PinProperties {
    void* valuePtr;          // module member holding the value (audio: the buffer address)
    PinDirection direction;
    PinDataType dataType;
    const char* name;
    const char* defaultText; // 0 when the pin has none
    const char* listText;    // list pins: "Item=value,Item,..."; 0 otherwise
    std::int32_t flags;      // PinFlags and host-only bits
    std::int32_t reserved;   // never written by the modules
};

#if MODULE_ABI_32BIT
static_assert(sizeof(PinProperties) == 8 * 4);
static_assert(offsetof(PinProperties, valuePtr) == 0 * 4);
static_assert(offsetof(PinProperties, direction) == 1 * 4);
static_assert(offsetof(PinProperties, dataType) == 2 * 4);
static_assert(offsetof(PinProperties, name) == 3 * 4);
static_assert(offsetof(PinProperties, defaultText) == 4 * 4);
static_assert(offsetof(PinProperties, listText) == 5 * 4);
static_assert(offsetof(PinProperties, flags) == 6 * 4);
static_assert(offsetof(PinProperties, reserved) == 7 * 4);
#endif

// Whether a pin gets a Plug on the audio side.
constexpr bool hasAudioSidePlug(std::int32_t flags) {
    return (flags & PinFlags::kGuiSide) == 0 || (flags & PinFlags::kAlsoAudioSide) != 0;
}
