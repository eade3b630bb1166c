// The sentences the host reports when a library cannot be used, shared by both platforms.
#pragma once

#include <string>

#include "LibraryTarget.h"

namespace host {

std::string noSuchFileError(const std::string& path);
std::string folderNotFileError(const std::string& path);
std::string notUtf8Error(const std::string& path);
// `detail` is the system's own reason, possibly empty.
std::string notLoadableError(const std::string& path, const std::string& detail);
// A library the file needs cannot be found: `dependency` names it (empty when the system does
// not say which), `detail` is the system's reason, `advice` where to put it on this platform.
std::string missingDependencyError(const std::string& path, const std::string& dependency, const std::string& detail,
                                   const std::string& advice);
// The file is a library for another system, processor or word size than `build`.
std::string otherPlatformError(const std::string& path, const LibraryTarget& library, const LibraryTarget& build);
std::string missingExportError(const std::string& path, const char* exportName);
std::string refusedIndexError(const std::string& path, int moduleIndex);
std::string refusedKindError(const std::string& moduleName, int kind);
std::string wrongMagicError(const std::string& moduleName, int kind);

} // namespace host
