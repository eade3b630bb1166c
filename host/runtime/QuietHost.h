// The least a host can answer while keeping the contract: no plugs, a sample clock of 0, zero
// pin values written into the caller's cell, empty texts and lists. For objects that are only
// made, opened and closed again.
#pragma once

#include "framework/ModuleAbi.h"
#include "framework/ModuleHandle.h"

namespace host {

HostResult MODULE_ABI quietHostCallback(ModuleHandle* handle, int opcode, int index, int value, void* ptr,
                                        float opt) noexcept;

} // namespace host
