/*
 * Converts between the host's UTF-8 strings and std::filesystem::path by way of u8string, and
 * builds paths: it joins a folder and a name, and cuts the executable's path at its last separator
 * to get its folder.
 */
#include "FilePath.h"

#include "Platform.h"

namespace host {
namespace {
// Both separators as a NUL-terminated set for find_last_of; on POSIX both are '/'.
constexpr char kPathSeparators[] = {'/', static_cast<char>(std::filesystem::path::preferred_separator), '\0'};
} // namespace

std::filesystem::path pathFromUtf8(std::string_view utf8Path) {
    return std::filesystem::path(std::u8string(utf8Path.begin(), utf8Path.end()));
}

std::string utf8FromPath(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::string joinPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    const char last = folder.back();
    if (last == '/' || last == static_cast<char>(std::filesystem::path::preferred_separator)) return folder + name;
    return folder + static_cast<char>(std::filesystem::path::preferred_separator) + name;
}

std::string executableDirectory() {
    const std::string path = executablePath();
    const std::size_t separator = path.find_last_of(kPathSeparators);
    if (separator == std::string::npos) return ".";
    // A separator at index 0 keeps the root: "/modhost" gives "/", "/usr/bin/modhost" gives
    // "/usr/bin".
    return separator == 0 ? path.substr(0, 1) : path.substr(0, separator);
}

} // namespace host
