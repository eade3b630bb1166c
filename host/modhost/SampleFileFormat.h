// The file formats render reads and writes, and which of them this build offers: WAV (and, to
// read, anything else libsndfile knows) where libsndfile was found at build time (both of our
// builds have it); raw 32-bit floats and CSV everywhere. "-" names standard input or output.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace host {

enum class SampleFileFormat {
    Sound, // WAV to write; any format libsndfile recognises to read
    Raw,   // 32-bit little-endian floats, nothing else
    Csv,   // text: one row per sample
};

// The name of standard input (for --in) and standard output (for --out).
inline constexpr std::string_view kStandardStream = "-";
// What text from an editor on Windows may start with; read past, never as data.
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// "wav", "raw" or "csv" as given to --format / --in-format. Throws UsageError.
SampleFileFormat formatNamed(const std::string& name, const std::string& option);

// The format by file name ending: .wav .wave (Sound), .raw .f32 (Raw), .csv .txt (Csv). Other
// endings read as Sound when libsndfile is there (it looks at the content) and are refused
// otherwise; to write, they are refused. "-" (a pipe has no name) is CSV. Throws UsageError.
SampleFileFormat formatForInput(const std::string& path);
SampleFileFormat formatForOutput(const std::string& path);

} // namespace host
