#include "SampleFileFormat.h"

#include <algorithm>
#include <cctype>

#include "UsageError.h"

namespace host {
namespace {
std::string lowerExtension(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    const std::size_t dot = path.rfind('.');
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

std::string offeredFormats() {
    return soundFilesSupported() ? "name it .wav, .raw (32-bit floats) or .csv"
                                 : "name it .raw (32-bit floats) or .csv (this build has no WAV support)";
}
} // namespace

bool soundFilesSupported() {
#ifdef MODHOST_HAVE_SNDFILE
    return true;
#else
    return false;
#endif
}

SampleFileFormat formatNamed(const std::string& name, const std::string& option) {
    if (const auto format = formatForExtension(name)) return *format;
    throw UsageError(option + " \"" + name + "\" is not a format modhost knows; write " + option +
                     (soundFilesSupported() ? " wav, raw or csv" : " raw or csv (this build has no WAV support)"));
}

SampleFileFormat formatForInput(const std::string& path) {
    if (path == kStandardStream) return SampleFileFormat::Csv;
    if (const auto format = formatForExtension(lowerExtension(path))) return *format;
    if (soundFilesSupported()) return SampleFileFormat::Sound;
    throw UsageError("cannot tell the format of '" + path + "' from its name; " + offeredFormats() +
                     ", or give --in-format");
}

SampleFileFormat formatForOutput(const std::string& path) {
    if (path == kStandardStream) return SampleFileFormat::Csv;
    if (const auto format = formatForExtension(lowerExtension(path))) return *format;
    throw UsageError("cannot tell which format to write to '" + path + "' from its name; " + offeredFormats() +
                     ", or give --format");
}

void requireSupported(SampleFileFormat format, const std::string& path) {
    if (format == SampleFileFormat::Sound && !soundFilesSupported()) {
        throw UsageError("this modhost was built without libsndfile, so it cannot handle '" + path +
                         "' as WAV; use raw 32-bit floats (.raw) or CSV (.csv), or the Linux build");
    }
}

} // namespace host
