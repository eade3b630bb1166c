// The real module library, loaded the way the host loads it, for its makeModule export.
#pragma once

#include "tests/support/HostedRescaler.h"

class ModuleLibraryFile {
public:
    explicit ModuleLibraryFile(const char* path);
    ~ModuleLibraryFile();
    ModuleLibraryFile(const ModuleLibraryFile&) = delete;
    ModuleLibraryFile& operator=(const ModuleLibraryFile&) = delete;

    // Null when the library did not load or lacks the export.
    MakeModuleEntry makeModule() const { return entry; }

private:
    void* library = nullptr;
    MakeModuleEntry entry = nullptr;
};
