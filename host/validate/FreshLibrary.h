// The library loaded afresh, apart from the load every check shares: a copy of its file under
// a name of its own, which the system loads as another library with statics of its own, so that
// nothing earlier checks or earlier objects left in the library's data can show. The copy lies
// beside the original, where the libraries it needs are found (in the temporary folder when that
// one cannot be written to), and goes as soon as the system lets it: natively right after
// loading, on Windows, which keeps a loaded file, after unloading. A load after which more
// threads run than before stays loaded until the process ends, as the checks' own load does, so
// that a thread left running crashes only lifecycle.unload-reload, which names that fault. Copies
// that such a process, or one that crashed, left behind are removed by the next one that makes
// a copy in the same folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "host/loader/ModuleLibrary.h"
#include "host/loader/SharedLibrary.h"

namespace host {

class FreshLibrary {
public:
    // Throws HostError when no copy can be made or loaded.
    explicit FreshLibrary(const std::string& utf8Path);
    ~FreshLibrary(); // every object of the library must be closed by then
    FreshLibrary(const FreshLibrary&) = delete;
    FreshLibrary& operator=(const FreshLibrary&) = delete;

    const ModuleLibrary& library() const { return *module; }
    // An address inside this load's image, for what reads the image as mapped.
    SymbolAddress anyExport() const;
    // How many more threads the process runs now than before the load (0 when the system does not say).
    int threadsSinceLoad() const;

private:
    std::filesystem::path copy;
    int threadsBefore = -1;
    std::unique_ptr<SharedLibrary> image; // keeps the copy loaded until `module` is gone
    std::unique_ptr<ModuleLibrary> module;
};

// ---- the platform's part: FreshLibraryPosix.cpp, FreshLibraryWindows.cpp ----

// Whether a loaded library's file may be removed while it stays loaded.
extern const bool kLoadedFileRemovable;
// Whether the process `id` still runs (false when the system cannot say that it does).
bool processRuns(std::uint32_t id);

} // namespace host
