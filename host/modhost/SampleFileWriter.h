// Writes what render ran: WAV (32-bit float, mono, through libsndfile where the build has it;
// RF64 once the data passes 4 GiB), raw 32-bit floats, or CSV with the input beside the output.
// A writer that cannot write everything throws HostError, so the job fails rather than leave
// a short file.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>

#include "SampleFileFormat.h"
#include "SampleSink.h"

namespace host {

// CSV: "sample,seconds,input,output", one row per sample, floats with nine significant digits.
// `path` names the output in messages ("-" for standard output).
std::unique_ptr<SampleSink> makeCsvWriter(std::ostream& out, double sampleRate, const std::string& path);
// CSV or raw floats into a stream that need not seek (standard output).
std::unique_ptr<SampleSink> makeStreamWriter(SampleFileFormat format, std::ostream& out, double sampleRate,
                                             const std::string& path);
// A writer for `format`: CSV as above; Raw the output samples as little-endian 32-bit floats;
// Sound a mono WAV of 32-bit float samples, for which `file` must be seekable: a RIFF WAV, or
// RF64 when the file would pass 4 GiB. Throws UsageError for WAV on a build without
// libsndfile, HostError when libsndfile refuses.
std::unique_ptr<SampleSink> makeSampleWriter(SampleFileFormat format, std::iostream& file, double sampleRate,
                                             const std::string& path);

} // namespace host
