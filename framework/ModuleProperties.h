// What a library tells the host about itself (getModuleProperties).
#pragma once

#include <cstddef>
#include <cstdint>

#include "ModuleAbi.h"

// Version word the library reports in ModuleProperties.
constexpr std::int32_t kSdkVersion = 2230;

// Host-owned. The module writes words 0 to 2 for index 0 and word 5 always; words 3 and 4
// are the host's and stay as the host set them.
struct ModuleProperties {
    const char* displayName;      // static text of the library
    const char* moduleId;         // the same pointer as displayName
    const char* aboutText;        // lines separated by single line feeds
    std::uintptr_t hostWords[2];  // the host's; never written
    std::int32_t sdkVersion;      // kSdkVersion
};

#if MODULE_ABI_32BIT
static_assert(sizeof(ModuleProperties) == 6 * 4);
static_assert(offsetof(ModuleProperties, displayName) == 0 * 4);
static_assert(offsetof(ModuleProperties, moduleId) == 1 * 4);
static_assert(offsetof(ModuleProperties, aboutText) == 2 * 4);
static_assert(offsetof(ModuleProperties, hostWords) == 3 * 4);
static_assert(offsetof(ModuleProperties, sdkVersion) == 5 * 4);
#endif
