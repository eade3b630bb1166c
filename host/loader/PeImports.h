// The libraries a Windows DLL or program imports, read from its PE import table: for naming the
// one that is missing when Windows refuses to load a library only with "module not found".
// Plain reading of bytes, so it runs (and is tested) on every platform.
#pragma once

#include <span>
#include <string>
#include <vector>

namespace host {

// The DLL names in the import table of `image` (a whole file, as on disk), in table order;
// none when it is not a PE image or its table does not lie inside the file.
std::vector<std::string> importedLibraries(std::span<const unsigned char> image);

} // namespace host
