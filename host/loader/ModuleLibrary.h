// A module library loaded by the host: its two exports bound and its properties read.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ModuleObject.h"
#include "SharedLibrary.h"
#include "framework/LibraryExports.h"
#include "framework/ModuleAbi.h"
#include "framework/ModuleHandle.h"
#include "framework/ModuleProperties.h"
#include "framework/Opcodes.h"

namespace host {

class ModuleLibrary {
public:
    // Loads `utf8Path` and reads the properties of the module at `moduleIndex`. Throws
    // HostError with one sentence when the file is missing, not loadable, not a module
    // library or has no module at that index.
    explicit ModuleLibrary(const std::string& utf8Path, int moduleIndex = 0);

    const std::string& path() const { return filePath; }
    int moduleIndex() const { return index; }
    const std::string& displayName() const { return name; }
    const std::string& moduleId() const { return id; }
    const std::string& aboutText() const { return about; }
    std::int32_t sdkVersion() const { return version; }
    // The host's words 3 and 4 as they came back; a module must leave them alone.
    std::uintptr_t hostWord(int i) const { return hostWords[i]; }

    // makeModule for this library's module, as it answered: no object when it refused the kind.
    ModuleObject makeModule(ModuleKind kind, HostCallback callback, void* hostHandle) const;
    // makeModule with its answer checked: throws HostError when the library refuses the kind or
    // hands back a record without that kind's magic word.
    ModuleObject makeChecked(ModuleKind kind, HostCallback callback, void* hostHandle) const;
    // As makeChecked, but a refused kind gives no object instead of an error.
    ModuleObject makeIfOffered(ModuleKind kind, HostCallback callback, void* hostHandle) const;

    // What the host writes into words 3 and 4 before asking; they must come back unchanged.
    static constexpr std::uintptr_t kHostWordMark[2] = {0x484f5354u, 0x574f5244u};

private:
    std::shared_ptr<const SharedLibrary> library;
    GetModulePropertiesFunction getProperties = nullptr;
    MakeModuleFunction make = nullptr;
    std::string filePath;
    int index = 0;
    std::string name;
    std::string id;
    std::string about;
    std::int32_t version = 0;
    std::uintptr_t hostWords[2] = {};
};

} // namespace host
