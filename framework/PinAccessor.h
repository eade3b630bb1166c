// One pin of a user-interface-side object, read and written through the host.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "ModuleAbi.h"

class GuiModuleBase;

// A plain two-word record: the library's shared one is handed out by GuiModuleBase::pin, and
// dispatch builds a private one for each pin-change notification.
struct PinAccessor {
    std::int32_t pinIndex; // the pin addressed, as the audio side numbers its pins
    GuiModuleBase* module; // not owned

    // Request 14 into a 32-bit cell; the caller decides how to read the cell.
    std::int32_t getValueInt() const;
    float getValueFloat() const;
    // Request 15: integers travel in `value`, floats in `opt`.
    HostResult setValueInt(std::int32_t v) const;
    HostResult setValueFloat(float v) const;
    // Request 6; an empty text is passed as an empty string, never as null.
    HostResult setText(const std::string& text) const;
    // Request 7; a null answer reads as an empty text.
    std::string getText() const;
    // Request 17, a size query then one fill; an answer of 0 or less gives an empty text.
    std::u16string getListText() const;

private:
    std::uint32_t readCell() const;
};

#if MODULE_ABI_32BIT
static_assert(sizeof(PinAccessor) == 2 * 4);
static_assert(offsetof(PinAccessor, pinIndex) == 0 * 4);
static_assert(offsetof(PinAccessor, module) == 1 * 4);
#endif
