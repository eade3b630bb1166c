/*
 * Makes a uniquely named copy of a library file, loads it twice (as a raw SharedLibrary image and
 * as a ModuleLibrary), and tears the pair down in the opposite order. Each copy's name carries the
 * making process's id and a per-process counter. Every new copy therefore first sweeps away copies
 * whose makers no longer run. Unloading is skipped, and the image kept for the rest of the
 * process, when the thread count rose while it was loaded.
 */
#include "FreshLibrary.h"

#include <atomic>
#include <string_view>
#include <system_error>
#include <vector>

#include "ProcessUsage.h"
#include "host/base/FilePath.h"
#include "host/base/Platform.h"
#include "host/loader/HostError.h"
#include "framework/LibraryExports.h"

namespace host {
namespace {
namespace fs = std::filesystem;

// ".modhost-fresh-PROCESS-NUMBER-" before the original's name, which keeps its suffix.
constexpr std::string_view kCopyPrefix = ".modhost-fresh-";

// Shared by all threads; fetch_add keeps two copies made at once from getting the same number.
std::atomic<unsigned> copiesMade{0};

// The process that made a copy, from its name; 0 when the name is not a copy's.
std::uint32_t makerOf(const std::string& name) {
    if (name.compare(0, kCopyPrefix.size(), kCopyPrefix) != 0) return 0;
    std::uint32_t id = 0;
    std::size_t at = kCopyPrefix.size();
    for (; at < name.size() && name[at] >= '0' && name[at] <= '9'; ++at)
        id = id * 10 + static_cast<std::uint32_t>(name[at] - '0');
    // ".modhost-fresh-1234-5-lib.so" gives 1234. Digits not followed by '-' give 0, and such a
    // name is left alone.
    return at < name.size() && name[at] == '-' ? id : 0;
}

void removeCopiesOfEndedProcesses(const fs::path& folder) {
    std::error_code error;
    // A listing error ends the sweep quietly; the copy is still attempted.
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        const std::uint32_t maker = makerOf(utf8FromPath(entry->path().filename()));
        // This process's own copies are spared, since it may still have them loaded.
        if (maker != 0 && maker != currentProcessId() && !processRuns(maker)) {
            std::error_code ignored;
            fs::remove(entry->path(), ignored);
        }
    }
}

// A copy of `original` beside it, or in the temporary folder when its own cannot take one.
fs::path copyOf(const fs::path& original) {
    const std::string name = std::string(kCopyPrefix) + std::to_string(currentProcessId()) + "-" +
                             std::to_string(copiesMade.fetch_add(1) + 1) + "-" +
                             utf8FromPath(original.filename());
    std::error_code error;
    fs::path folder = fs::absolute(original, error).parent_path();
    // The first attempt writes beside the original, the second in the temporary folder; a partial
    // copy is removed before the next attempt.
    for (int attempt = 0; attempt < 2; ++attempt) {
        removeCopiesOfEndedProcesses(folder);
        const fs::path copy = folder / pathFromUtf8(name);
        if (fs::copy_file(original, copy, fs::copy_options::overwrite_existing, error)) return copy;
        fs::remove(copy, error);
        folder = fs::temp_directory_path(error);
    }
    throw HostError("cannot copy '" + utf8FromPath(original) + "' to load it afresh beside the checks' own load: " +
                    error.message() + "; make room in its folder or the temporary folder");
}

// Loads that stay until the process ends; never destroyed, so nothing unloads at exit either.
std::vector<std::unique_ptr<SharedLibrary>>& keptLoaded() {
    // Allocated and never freed, so no static destructor unloads the kept libraries at exit.
    static auto* kept = new std::vector<std::unique_ptr<SharedLibrary>>();
    return *kept;
}
} // namespace

FreshLibrary::FreshLibrary(const std::string& utf8Path)
    : copy(copyOf(pathFromUtf8(utf8Path))), threadsBefore(threadsInProcess()) {
    const std::string copyName = utf8FromPath(copy);
    try {
        image = std::make_unique<SharedLibrary>(copyName);
        module = std::make_unique<ModuleLibrary>(copyName);
    } catch (const HostError& error) {
        // The module goes before the image it relies on, and only then is the copy file removed.
        module.reset();
        image.reset();
        std::error_code ignored;
        fs::remove(copy, ignored);
        throw HostError("cannot load a copy of '" + utf8Path + "' afresh: " + error.what());
    }
    if (kLoadedFileRemovable) {
        std::error_code ignored;
        fs::remove(copy, ignored);
    }
}

FreshLibrary::~FreshLibrary() {
    // The module goes first. If threads were added, the image stays loaded for good, and on
    // Windows its copy file then stays for a later process's sweep.
    module.reset();
    if (threadsSinceLoad() > 0) {
        keptLoaded().push_back(std::move(image));
        return;
    }
    image.reset();
    std::error_code ignored;
    if (!kLoadedFileRemovable) fs::remove(copy, ignored);
}

SymbolAddress FreshLibrary::anyExport() const { return image->symbol(kMakeModuleExport); }

int FreshLibrary::threadsSinceLoad() const {
    const int now = threadsInProcess();
    // A negative starting count, or a count that did not rise, gives 0.
    return threadsBefore >= 0 && now > threadsBefore ? now - threadsBefore : 0;
}

} // namespace host
