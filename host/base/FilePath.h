// File names as the host holds them: UTF-8 text on every platform, made into a
// std::filesystem::path only here, so that Windows opens the file named whatever its characters.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace host {

std::filesystem::path pathFromUtf8(std::string_view utf8Path);
std::string utf8FromPath(const std::filesystem::path& path);

// `folder` and `name` joined with the platform's separator.
std::string joinPath(const std::string& folder, const std::string& name);

} // namespace host
