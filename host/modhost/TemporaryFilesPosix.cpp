// The POSIX half of TemporaryFiles.h: ordinary files, removed by the signal handlers
// (ProcessEndingsPosix.cpp) through their remembered paths.
#include "TemporaryFiles.h"

namespace host {

std::unique_ptr<std::filebuf> openTemporaryFile(const std::filesystem::path& path) {
    auto file = std::make_unique<std::filebuf>();
    if (file->open(path, std::ios::binary | std::ios::in | std::ios::out | std::ios::trunc) == nullptr) return nullptr;
    return file;
}

bool keepTemporaryFile(std::filebuf&) noexcept { return true; }

} // namespace host
