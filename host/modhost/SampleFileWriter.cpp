#include "SampleFileWriter.h"

#include <cmath>
#include <istream>
#include <ostream>

#include "host/loader/HostError.h"
#include "NumberText.h"

#ifdef MODHOST_HAVE_SNDFILE
#include <sndfile.h>
#endif

namespace host {
namespace {
[[maybe_unused]] HostError writeFailed(const std::string& path) {
    return HostError("cannot write '" + path + "': writing failed (is the disk full?); free some space or write elsewhere");
}

class CsvWriter : public SampleSink {
public:
    CsvWriter(std::ostream& stream, double sampleRate) : out(stream), rate(sampleRate) {
        out << "sample,seconds,input,output\n";
    }
    void write(std::int64_t first, std::span<const float> input, std::span<const float> output) override {
        for (std::size_t i = 0; i < output.size(); ++i) {
            const std::int64_t sample = first + static_cast<std::int64_t>(i);
            out << sample << ',' << formatDouble(static_cast<double>(sample) / rate, 9) << ','
                << formatFloat(input[i]) << ',' << formatFloat(output[i]) << '\n';
        }
    }
    void finish() override { out.flush(); }

private:
    std::ostream& out;
    double rate;
};

class RawWriter : public SampleSink {
public:
    explicit RawWriter(std::ostream& stream) : out(stream) {}
    void write(std::int64_t, std::span<const float>, std::span<const float> output) override {
        // The host is little-endian (x86 on both builds): the floats go out as they are.
        out.write(reinterpret_cast<const char*>(output.data()),
                  static_cast<std::streamsize>(output.size() * sizeof(float)));
    }

private:
    std::ostream& out;
};

#ifdef MODHOST_HAVE_SNDFILE
// libsndfile writes through these into the caller's stream, so the atomic file decides where
// the bytes land.
sf_count_t streamLength(void* user) {
    auto& stream = *static_cast<std::iostream*>(user);
    stream.clear();
    const auto here = stream.tellp();
    stream.seekp(0, std::ios::end);
    const auto end = stream.tellp();
    stream.seekp(here);
    return static_cast<sf_count_t>(end);
}

sf_count_t streamSeek(sf_count_t offset, int whence, void* user) {
    auto& stream = *static_cast<std::iostream*>(user);
    stream.clear();
    const auto direction = whence == SEEK_SET ? std::ios::beg : whence == SEEK_CUR ? std::ios::cur : std::ios::end;
    stream.seekp(offset, direction);
    stream.seekg(stream.tellp());
    return static_cast<sf_count_t>(stream.tellp());
}

sf_count_t streamRead(void* data, sf_count_t count, void* user) {
    auto& stream = *static_cast<std::iostream*>(user);
    stream.clear();
    stream.seekg(stream.tellp());
    stream.read(static_cast<char*>(data), static_cast<std::streamsize>(count));
    const auto got = stream.gcount();
    stream.clear();
    return static_cast<sf_count_t>(got);
}

sf_count_t streamWrite(const void* data, sf_count_t count, void* user) {
    auto& stream = *static_cast<std::iostream*>(user);
    stream.write(static_cast<const char*>(data), static_cast<std::streamsize>(count));
    return stream.good() ? count : 0;
}

sf_count_t streamTell(void* user) {
    auto& stream = *static_cast<std::iostream*>(user);
    return static_cast<sf_count_t>(stream.tellp());
}

class WavWriter : public SampleSink {
public:
    WavWriter(std::iostream& stream, double sampleRate, const std::string& path) : target(path) {
        io = SF_VIRTUAL_IO{&streamLength, &streamSeek, &streamRead, &streamWrite, &streamTell};
        SF_INFO info{};
        info.samplerate = static_cast<int>(std::lround(sampleRate));
        info.channels = 1;
        info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
        file = sf_open_virtual(&io, SFM_WRITE, &info, &stream);
        if (file == nullptr) {
            throw HostError("cannot write '" + path + "' as WAV: libsndfile says \"" + sf_strerror(nullptr) +
                            "\"; write raw floats (.raw) or CSV (.csv) instead");
        }
    }
    ~WavWriter() override {
        if (file != nullptr) sf_close(file);
    }
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    void write(std::int64_t, std::span<const float>, std::span<const float> output) override {
        const auto count = static_cast<sf_count_t>(output.size());
        if (sf_write_float(file, output.data(), count) != count) throw writeFailed(target);
    }
    void finish() override {
        const int closed = sf_close(file);
        file = nullptr;
        if (closed != 0) throw writeFailed(target);
    }

private:
    SF_VIRTUAL_IO io{};
    SNDFILE* file = nullptr;
    std::string target;
};
#endif

std::unique_ptr<SampleSink> makeWavWriter(std::iostream& file, double sampleRate, const std::string& path) {
    requireSupported(SampleFileFormat::Sound, path);
#ifdef MODHOST_HAVE_SNDFILE
    return std::make_unique<WavWriter>(file, sampleRate, path);
#else
    (void)file;
    (void)sampleRate;
    return nullptr;
#endif
}
} // namespace

std::unique_ptr<SampleSink> makeCsvWriter(std::ostream& out, double sampleRate) {
    return std::make_unique<CsvWriter>(out, sampleRate);
}

std::unique_ptr<SampleSink> makeSampleWriter(SampleFileFormat format, std::iostream& file, double sampleRate,
                                             const std::string& path) {
    switch (format) {
    case SampleFileFormat::Csv: return makeCsvWriter(file, sampleRate);
    case SampleFileFormat::Raw: return std::make_unique<RawWriter>(file);
    case SampleFileFormat::Sound: return makeWavWriter(file, sampleRate, path);
    }
    return nullptr;
}

} // namespace host
