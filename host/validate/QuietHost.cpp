/*
 * Answers a module's host calls with the least the contract allows, and routes a host-side call to
 * whichever handle layout the handle's magic value names. Only the GUI handle's text, value and
 * list requests get anything written; audio or unrecognised handles and every other request get 0.
 */
#include "QuietHost.h"

#include <cstdint>
#include <cstring>

#include "framework/Opcodes.h"

namespace host {
namespace {
const char kEmptyText[] = "";
} // namespace

HostResult MODULE_ABI quietHostCallback(ModuleHandle* handle, int opcode, int, int value, void* ptr,
                                        float) noexcept {
    if (handle == nullptr || handle->magic != kGuiHandleMagic) return 0; // audio: all zeros
    switch (static_cast<GuiHostRequest>(opcode)) {
    case GuiHostRequest::GetText:
        return reinterpret_cast<HostResult>(kEmptyText);
    case GuiHostRequest::GetValue:
        // Only the first four bytes of the caller's cell are cleared, as one 32-bit value.
        if (ptr != nullptr) std::memset(ptr, 0, sizeof(std::int32_t));
        return 0;
    case GuiHostRequest::ListText:
        if (ptr == nullptr) return 1; // the terminator alone
        // A value of 0 or less gets nothing written; otherwise one zero char16_t, an empty list,
        // goes in and 1 is returned.
        if (value <= 0) return 0;
        *static_cast<char16_t*>(ptr) = 0;
        return 1;
    default:
        return 0;
    }
}

HostResult dispatchTo(ModuleHandle* handle, int opcode, int index, int value, void* ptr, float opt) {
    if (handle == nullptr) return 0;
    if (handle->magic == kAudioHandleMagic) {
        auto* audio = reinterpret_cast<AudioModuleHandle*>(handle);
        return audio->dispatch(handle, opcode, index, value, ptr, opt);
    }
    if (handle->magic == kGuiHandleMagic) {
        auto* gui = reinterpret_cast<GuiModuleHandle*>(handle);
        return gui->dispatch(handle, opcode, index, value, ptr, opt);
    }
    return 0;
}

} // namespace host
