// The least a host can answer while keeping the contract: no plugs, a sample clock of 0, zero
// pin values written into the caller's cell, empty texts and lists. For objects the validator
// only creates, opens and closes.
#pragma once

#include "framework/ModuleAbi.h"
#include "framework/ModuleHandle.h"

namespace host {

HostResult MODULE_ABI quietHostCallback(ModuleHandle* handle, int opcode, int index, int value, void* ptr,
                                        float opt) noexcept;

// Dispatch through either handle layout; 0 for a handle of neither.
HostResult dispatchTo(ModuleHandle* handle, int opcode, int index = 0, int value = 0, void* ptr = nullptr,
                      float opt = 0.0f);

} // namespace host
