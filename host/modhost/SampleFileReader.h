// Reads the samples render feeds into a module a block at a time, so that memory does not grow
// with the input: WAV and the other formats libsndfile knows (RF64, W64, AIFF, AU, CAF, ...),
// raw little-endian 32-bit floats, or CSV; from a file or from standard input ("-").
//
// CSV as read:
// - UTF-8 text, with or without a byte-order mark; lines end in LF or CRLF.
// - A row's fields are separated by ';' when it has one, else by tabs when it has one, else by
//   ','. The sample is the row's last field (so a CSV that render wrote feeds the next render),
//   with blanks around it and one pair of double quotes allowed, and a decimal point (a decimal
//   comma is not read).
// - Blank rows and rows whose first non-blank character is '#' are skipped.
// - The first remaining row is a header when its last field is not a number; a later row whose
//   last field is not a number is an error naming its line.
//
// Sound files on standard input are kept in a temporary file first, since libsndfile reads
// their headers by seeking; raw floats and CSV stream through.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "SampleFileFormat.h"

namespace host {

struct SampleFileInfo {
    std::optional<double> sampleRate;   // what the file says, if it says
    int channels = 1;
    std::optional<std::int64_t> frames; // unknown for CSV and raw floats that are not a file
    // Sentences worth a warning, without "modhost: ": which channel of several is used, a
    // header that promises more samples than the file holds.
    std::vector<std::string> notes;
};

class SampleFileReader {
public:
    virtual ~SampleFileReader() = default;
    const SampleFileInfo& info() const { return fileInfo; }
    // The next samples of the chosen channel; fewer than out.size() only at the end of the
    // input. Throws HostError when the input turns out not to be audio of its format, or
    // holds no sample at all.
    virtual std::size_t read(std::span<float> out) = 0;

protected:
    SampleFileInfo fileInfo;
};

// `channel` counts from 1; `path` "-" reads `standardInput`. Throws HostError when the file is
// missing or is not audio of the format, UsageError for a channel the file does not have.
std::unique_ptr<SampleFileReader> openSampleFile(const std::string& path, SampleFileFormat format, int channel,
                                                 std::istream& standardInput);

struct LoadedSamples {
    std::vector<float> samples;       // the chosen channel
    std::optional<double> sampleRate; // what the file says, if it says
    int channels = 1;
};

// A whole file at once, for small files (tests, fuzzers). Throws as openSampleFile.
LoadedSamples readSampleFile(const std::string& path, SampleFileFormat format, int channel);

} // namespace host
