#include "FilePath.h"

namespace host {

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

} // namespace host
