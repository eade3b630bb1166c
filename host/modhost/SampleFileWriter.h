// Writes what render ran: WAV (32-bit float, mono, through libsndfile where the build has it),
// raw 32-bit floats, or CSV with the input beside the output.
#pragma once

#include <iosfwd>
#include <memory>

#include "SampleFileFormat.h"
#include "SampleSink.h"

namespace host {

// CSV: "sample,seconds,input,output", one row per sample, floats with nine significant digits.
std::unique_ptr<SampleSink> makeCsvWriter(std::ostream& out, double sampleRate);
// A writer for `format`: CSV as above; Raw the output samples as little-endian 32-bit floats;
// Sound a mono WAV of 32-bit float samples, for which `file` must be seekable. Throws
// UsageError for WAV on a build without libsndfile, HostError when libsndfile refuses.
std::unique_ptr<SampleSink> makeSampleWriter(SampleFileFormat format, std::iostream& file, double sampleRate,
                                             const std::string& path);

} // namespace host
