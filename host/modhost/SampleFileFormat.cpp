/*
 * Maps a format name or a path's ending to a SampleFileFormat. Names given with an option and file
 * endings go through one table, so --format also accepts wave, f32 and txt. An unknown ending
 * falls back to Sound when reading and is refused when writing.
 */
#include "SampleFileFormat.h"

#include <algorithm>
#include <cctype>

#include "UsageError.h"

namespace host {
namespace {
std::string lowerExtension(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    const std::size_t dot = path.rfind('.');
    // A dot before the last separator belongs to a folder name, so "dir.v2/take" has no extension;
    // "take." gives an empty one, which matches no format.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string extension = path.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

std::optional<SampleFileFormat> formatForExtension(const std::string& extension) {
    if (extension == "wav" || extension == "wave") return SampleFileFormat::Sound;
    if (extension == "raw" || extension == "f32") return SampleFileFormat::Raw;
    if (extension == "csv" || extension == "txt") return SampleFileFormat::Csv;
    return std::nullopt;
}

constexpr const char* kOfferedFormats = "name it .wav, .raw (32-bit floats) or .csv";
} // namespace

// The name is compared as given, not lowercased, so "WAV" is refused here even though a path
// ending in .WAV is accepted.
SampleFileFormat formatNamed(const std::string& name, const std::string& option) {
    if (const auto format = formatForExtension(name)) return *format;
    throw UsageError(option + " \"" + name + "\" is not a format modhost knows; write " + option +
                     " wav, raw or csv");
}

SampleFileFormat formatForInput(const std::string& path) {
    // Checked before the extension, since "-" has none to look at.
    if (path == kStandardStream) return SampleFileFormat::Csv;
    if (const auto format = formatForExtension(lowerExtension(path))) return *format;
    return SampleFileFormat::Sound; // libsndfile's to recognise
}

SampleFileFormat formatForOutput(const std::string& path) {
    if (path == kStandardStream) return SampleFileFormat::Csv;
    if (const auto format = formatForExtension(lowerExtension(path))) return *format;
    throw UsageError("cannot tell which format to write to '" + path + "' from its name; " + kOfferedFormats +
                     ", or give --format");
}

} // namespace host
