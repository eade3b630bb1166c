/*
 * Answers every request of a module object with a neutral value, so objects can be made, opened
 * and closed without a working host behind them.
 */
#include "QuietHost.h"

#include <cstdint>
#include <cstring>

#include "ListTextAnswer.h"
#include "framework/Opcodes.h"

namespace host {
namespace {
const char kEmptyText[] = "";
} // namespace

HostResult MODULE_ABI quietHostCallback(ModuleHandle* handle, int opcode, int, int value, void* ptr,
                                        float) noexcept {
    // Only user-interface handles, recognised by their magic word, get the answers below.
    if (handle == nullptr || handle->magic != kGuiHandleMagic) return 0; // audio: all zeros
    switch (static_cast<GuiHostRequest>(opcode)) {
    case GuiHostRequest::GetText:
        // A static empty string, so the pointer stays valid after the call returns.
        return reinterpret_cast<HostResult>(kEmptyText);
    case GuiHostRequest::GetValue:
        if (ptr != nullptr) std::memset(ptr, 0, sizeof(std::int32_t));
        return 0;
    case GuiHostRequest::ListText:
        // Answers with an empty item list, passing value and ptr on as given.
        return answerListText({}, value, ptr);
    default:
        return 0;
    }
}

} // namespace host
