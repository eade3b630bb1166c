// The two functions every module library exports, typed as the host calls them.
#pragma once

#include "ModuleAbi.h"
#include "ModuleHandle.h"
#include "ModuleProperties.h"

// Fills `props` for the module at `index`; 0 when the library has no module there.
using GetModulePropertiesFunction = int(MODULE_ABI*)(int index, ModuleProperties* props);
// Creates an object of `kind` (ModuleKind) and returns its embedded handle; null when refused.
using MakeModuleFunction = ModuleHandle*(MODULE_ABI*)(int index, int kind, HostCallback callback,
                                                      void* hostHandle);

inline constexpr char kGetModulePropertiesExport[] = "getModuleProperties";
inline constexpr char kMakeModuleExport[] = "makeModule";
