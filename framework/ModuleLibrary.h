// What each library defines once so that framework/ModuleExports.cpp can write its two exports.
#pragma once

#include <new>
#include <type_traits>

#include "ModuleAbi.h"
#include "ModuleHandle.h"

using ModuleFactory = ModuleHandle* (*)(HostCallback callback, void* hostHandle);

struct ModuleLibraryDefinition {
    const char* name;        // display name and identifier, one pointer for both
    const char* aboutText;
    ModuleFactory makeAudio; // kind 1
    ModuleFactory makeGui;   // kind 2; null when the library has no user-interface side
};

// Defined by each library, exactly once.
extern const ModuleLibraryDefinition kModuleLibrary;

// Creates a module object on the library's heap and returns its embedded handle.
template <class Module>
ModuleHandle* createModule(HostCallback callback, void* hostHandle) {
    Module* module = new (std::nothrow) Module(callback, hostHandle);
    if (module == nullptr) return nullptr;
    return reinterpret_cast<ModuleHandle*>(module->moduleHandle());
}

// The one definition a library makes: its name, its about text and the object kinds it makes.
//
//     const ModuleLibraryDefinition kModuleLibrary = moduleLibrary<Gain>("Gain", "Scales ...");
template <class AudioObject, class GuiObject = void>
constexpr ModuleLibraryDefinition moduleLibrary(const char* name, const char* aboutText) {
    if constexpr (std::is_void_v<GuiObject>) {
        return {name, aboutText, &createModule<AudioObject>, nullptr};
    } else {
        return {name, aboutText, &createModule<AudioObject>, &createModule<GuiObject>};
    }
}
