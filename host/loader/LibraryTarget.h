// Which system and processor a library file is built for, read from its header (ELF, PE or
// Mach-O), so that a library for another platform or word size is named as such, with the build
// of modhost that loads it, instead of "not a loadable library". Plain reading of bytes, so it
// runs (and is tested) on every platform.
#pragma once

#include <optional>
#include <span>
#include <string>

namespace host {

struct LibraryTarget {
    std::string system;    // "Linux" (ELF), "Windows" (PE), "macOS" (Mach-O)
    int bits = 0;          // 32 or 64
    std::string processor; // "x86", "x86-64", "ARM", "ARM64", or "machine 0x..."

    bool operator==(const LibraryTarget&) const = default;
    // "32-bit Windows (x86)"
    std::string name() const;
};

// The target of the file whose first bytes are `head` (the first 4 KiB are plenty); none when
// they are no library header this reader knows.
std::optional<LibraryTarget> libraryTarget(std::span<const unsigned char> head);

// What this program is built for (PlatformPosix.cpp, PlatformWindows.cpp).
LibraryTarget thisBuildTarget();

// How many bytes of a file libraryTarget needs at most.
inline constexpr std::size_t kLibraryHeaderBytes = 4096;

} // namespace host
