// Loads a module library by file name from the working folder and resolves its exports.
#pragma once

#include <string>

#include "framework/ModuleAbi.h"
#include "framework/ModuleHandle.h"
#include "framework/ModuleProperties.h"

using GetModulePropertiesFn = int(MODULE_ABI*)(int index, ModuleProperties* props);
using MakeModuleFn = ModuleHandle*(MODULE_ABI*)(int index, int kind, HostCallback callback,
                                                void* hostHandle);

class ModuleLibraryLoader {
public:
    explicit ModuleLibraryLoader(const std::string& fileName);
    ~ModuleLibraryLoader();
    ModuleLibraryLoader(const ModuleLibraryLoader&) = delete;
    ModuleLibraryLoader& operator=(const ModuleLibraryLoader&) = delete;

    // Null when the library or the export is missing; `error` then says which.
    void* symbol(const char* name);

    GetModulePropertiesFn getModuleProperties = nullptr;
    MakeModuleFn makeModule = nullptr;
    std::string error;

private:
    void* library = nullptr;
};

// The float-to-list library, loaded once for the whole test program.
ModuleLibraryLoader& zorloTarnel();
