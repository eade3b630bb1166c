// The library's two exports. Compiled into each module library (add_module_library).
#include <type_traits>

#include "LibraryExports.h"
#include "ModuleLibrary.h"
#include "ModuleProperties.h"
#include "Opcodes.h"

extern "C" {

// A null props returns 0 before anything is written.
MODULE_EXPORT int MODULE_ABI getModuleProperties(int index, ModuleProperties* props) {
    if (props == nullptr) return 0;
    // Written for every index, refused ones included, as the host expects word 5 in every case.
    props->sdkVersion = kSdkVersion;
    // Each library holds one module, at index 0.
    if (index != 0) return 0;
    props->displayName = kModuleLibrary.name;
    props->moduleId = kModuleLibrary.name;
    props->aboutText = kModuleLibrary.aboutText;
    return 1;
}

MODULE_EXPORT ModuleHandle* MODULE_ABI makeModule(int index, int kind, HostCallback callback,
                                                  void* hostHandle) {
    // A kind other than 1 or 2, or kind 2 in a library without a user-interface side, leaves the
    // factory null and returns null.
    if (index != 0) return nullptr;
    ModuleFactory factory = nullptr;
    if (kind == static_cast<int>(ModuleKind::Audio)) factory = kModuleLibrary.makeAudio;
    if (kind == static_cast<int>(ModuleKind::Gui)) factory = kModuleLibrary.makeGui;
    return factory != nullptr ? factory(callback, hostHandle) : nullptr;
}

} // extern "C"

// Compile-time checks that both exports match the function types the host calls them as.
static_assert(std::is_same_v<decltype(&getModuleProperties), GetModulePropertiesFunction>);
static_assert(std::is_same_v<decltype(&makeModule), MakeModuleFunction>);
