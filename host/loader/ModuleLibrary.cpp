/*
 * Opens a module library, looks up its two exports and reads its properties once, in the
 * constructor. The make functions then call makeModule for one kind, each call marked so that a
 * crash inside it can be reported by path and call. makeIfOffered also refuses a handle of the
 * wrong kind, and makeChecked also refuses a null handle.
 */
#include "ModuleLibrary.h"

#include "CallMarker.h"
#include "HostError.h"
#include "LoadErrors.h"

namespace host {
namespace {
std::string textOrEmpty(const char* text) { return text != nullptr ? std::string(text) : std::string(); }
} // namespace

ModuleLibrary::ModuleLibrary(const std::string& utf8Path, int moduleIndex)
    : library(std::make_shared<const SharedLibrary>(utf8Path)), filePath(utf8Path), index(moduleIndex) {
    getProperties = reinterpret_cast<GetModulePropertiesFunction>(library->symbol(kGetModulePropertiesExport));
    if (getProperties == nullptr) throw HostError(missingExportError(filePath, kGetModulePropertiesExport));
    make = reinterpret_cast<MakeModuleFunction>(library->symbol(kMakeModuleExport));
    if (make == nullptr) throw HostError(missingExportError(filePath, kMakeModuleExport));

    ModuleProperties props{};
    // The host words go in holding kHostWordMark; whatever the library leaves in them is kept in
    // hostWords.
    props.hostWords[0] = kHostWordMark[0];
    props.hostWords[1] = kHostWordMark[1];
    int offered = 0;
    {
        // The braces end the mark as soon as the call returns, before its results are read.
        const CallMarker call(filePath.c_str(), "getModuleProperties");
        offered = getProperties(index, &props);
    }
    if (offered == 0) throw HostError(refusedIndexError(filePath, index));
    // Texts the library leaves null become empty strings.
    name = textOrEmpty(props.displayName);
    id = textOrEmpty(props.moduleId);
    about = textOrEmpty(props.aboutText);
    version = props.sdkVersion;
    hostWords[0] = props.hostWords[0];
    hostWords[1] = props.hostWords[1];
}

ModuleObject ModuleLibrary::makeModule(ModuleKind kind, HostCallback callback, void* hostHandle) const {
    ModuleHandle* made = nullptr;
    {
        const CallMarker call(
            MarkedCall{library->path().c_str(), "makeModule", -1, nullptr, hostHandle, static_cast<int>(kind)});
        made = make(index, static_cast<int>(kind), callback, hostHandle);
    }
    return ModuleObject(library, made, kind);
}

ModuleObject ModuleLibrary::makeIfOffered(ModuleKind kind, HostCallback callback, void* hostHandle) const {
    ModuleObject made = makeModule(kind, callback, hostHandle);
    // A null handle passes here, since the module does not offer that kind; makeChecked turns that
    // case into an error.
    if (made.handle() != nullptr && made.kind() != kind) throw HostError(wrongMagicError(name, static_cast<int>(kind)));
    return made;
}

ModuleObject ModuleLibrary::makeChecked(ModuleKind kind, HostCallback callback, void* hostHandle) const {
    ModuleObject made = makeIfOffered(kind, callback, hostHandle);
    if (made.handle() == nullptr) throw HostError(refusedKindError(name, static_cast<int>(kind)));
    return made;
}

} // namespace host
