#include "SampleFileReader.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "host/loader/HostError.h"
#include "NumberText.h"
#include "UsageError.h"

#ifdef MODHOST_HAVE_SNDFILE
#include <sndfile.h>
#endif

namespace host {
namespace {
constexpr std::size_t kRawSampleBytes = 4;

std::filesystem::path fromUtf8(const std::string& text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string singleQuoted(const std::string& path) { return "'" + path + "'"; }

HostError notAudio(const std::string& path, const std::string& why, const std::string& remedy) {
    return HostError("cannot read " + singleQuoted(path) + " as audio: " + why + "; " + remedy);
}

void requireReadableFile(const std::string& path) {
    std::error_code error;
    const std::filesystem::path file = fromUtf8(path);
    if (std::filesystem::is_directory(file, error)) {
        throw HostError("cannot read " + singleQuoted(path) + ": it is a folder; give an audio file");
    }
    if (!std::filesystem::exists(file, error)) {
        throw HostError("cannot read " + singleQuoted(path) + ": no such file; check the path and the file name");
    }
}

std::string readAll(const std::string& path) {
    std::ifstream in(fromUtf8(path), std::ios::binary);
    if (!in) throw HostError("cannot read " + singleQuoted(path) + ": the file cannot be opened; check its permissions");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

LoadedSamples readRaw(const std::string& path) {
    const std::string bytes = readAll(path);
    if (bytes.size() % kRawSampleBytes != 0) {
        throw notAudio(path,
                       "its " + std::to_string(bytes.size()) + " bytes are not a whole number of 32-bit floats",
                       "give a file of raw little-endian 32-bit floats");
    }
    LoadedSamples loaded;
    loaded.samples.resize(bytes.size() / kRawSampleBytes);
    // An empty file has no samples; memcpy may not be given the null data of an empty vector.
    if (!bytes.empty()) std::memcpy(loaded.samples.data(), bytes.data(), bytes.size());
    return loaded;
}

std::string lastField(const std::string& line) {
    const std::size_t comma = line.rfind(',');
    return comma == std::string::npos ? line : line.substr(comma + 1);
}

LoadedSamples readCsv(const std::string& path) {
    std::ifstream in(fromUtf8(path), std::ios::binary);
    if (!in) throw HostError("cannot read " + singleQuoted(path) + ": the file cannot be opened; check its permissions");
    LoadedSamples loaded;
    std::string line;
    long number = 0;
    bool firstRow = true;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.find_first_not_of(" \t") == std::string::npos || line[line.find_first_not_of(" \t")] == '#') {
            continue;
        }
        const std::string field = lastField(line);
        const auto value = parseFloat(field);
        if (!value) {
            if (firstRow) { // a header
                firstRow = false;
                continue;
            }
            throw notAudio(path, "line " + std::to_string(number) + " ends in \"" + field + "\", which is not a number",
                           "give one number per line (the last column of each line is read)");
        }
        firstRow = false;
        loaded.samples.push_back(*value);
    }
    return loaded;
}

#ifdef MODHOST_HAVE_SNDFILE
LoadedSamples readSound(const std::string& path, int channel) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) {
        std::string why = sf_strerror(nullptr);
        while (!why.empty() && (why.back() == '.' || why.back() == '\n')) why.pop_back();
        throw notAudio(path, "libsndfile says \"" + why + "\"",
                       "give a WAV, AIFF or FLAC file, raw 32-bit floats (.raw) or CSV (.csv)");
    }
    LoadedSamples loaded;
    loaded.channels = info.channels;
    loaded.sampleRate = static_cast<double>(info.samplerate);
    if (channel > info.channels) {
        sf_close(file);
        throw UsageError(singleQuoted(path) + " has " + std::to_string(info.channels) + " channel(s), so there is no channel " +
                         std::to_string(channel) + "; give --channel from 1 to " + std::to_string(info.channels));
    }
    std::vector<float> frames(static_cast<std::size_t>(info.frames) * static_cast<std::size_t>(info.channels));
    const sf_count_t read = sf_readf_float(file, frames.data(), info.frames);
    sf_close(file);
    loaded.samples.resize(static_cast<std::size_t>(read));
    for (sf_count_t i = 0; i < read; ++i) {
        loaded.samples[static_cast<std::size_t>(i)] =
            frames[static_cast<std::size_t>(i * info.channels + (channel - 1))];
    }
    return loaded;
}
#endif
} // namespace

LoadedSamples readSampleFile(const std::string& path, SampleFileFormat format, int channel) {
    requireSupported(format, path);
    requireReadableFile(path);
    if (channel < 1) throw UsageError("channels count from 1; give --channel 1 or higher");
    LoadedSamples loaded;
    switch (format) {
    case SampleFileFormat::Raw:
    case SampleFileFormat::Csv:
        if (channel != 1) {
            throw UsageError(singleQuoted(path) + " has one channel, so there is no channel " + std::to_string(channel) +
                             "; leave out --channel");
        }
        loaded = format == SampleFileFormat::Raw ? readRaw(path) : readCsv(path);
        break;
    case SampleFileFormat::Sound:
#ifdef MODHOST_HAVE_SNDFILE
        loaded = readSound(path, channel);
#endif
        break;
    }
    if (loaded.samples.empty()) {
        throw notAudio(path, "it holds no samples", "give a file with at least one sample");
    }
    return loaded;
}

} // namespace host
