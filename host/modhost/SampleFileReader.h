// Reads the samples render feeds into a module: WAV and friends through libsndfile (where the
// build has it), raw 32-bit floats, or CSV.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "SampleFileFormat.h"

namespace host {

struct LoadedSamples {
    std::vector<float> samples;       // the chosen channel
    std::optional<double> sampleRate; // what the file says, if it says
    int channels = 1;
};

// `channel` counts from 1. CSV: one row per sample, the number read from the row's last column
// (so a CSV that render wrote feeds the next render); a first row that is not a number is a
// header; empty rows and rows starting with '#' are skipped. Throws HostError when the file is
// missing or is not audio of the format, UsageError for a channel the file does not have.
LoadedSamples readSampleFile(const std::string& path, SampleFileFormat format, int channel);

} // namespace host
