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
// The output samples as little-endian 32-bit floats.
std::unique_ptr<SampleSink> makeRawWriter(std::ostream& out);
// A mono WAV of 32-bit float samples; `file` must be seekable. Throws UsageError on a build
// without libsndfile, HostError when libsndfile refuses.
std::unique_ptr<SampleSink> makeWavWriter(std::iostream& file, double sampleRate, const std::string& path);

std::unique_ptr<SampleSink> makeSampleWriter(SampleFileFormat format, std::iostream& file, double sampleRate,
                                             const std::string& path);

} // namespace host
