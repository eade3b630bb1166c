/*
 * Builds the SampleSink that render writes through: CSV rows of index, time, input and output; raw
 * floats of the output alone; or a mono float WAV written by libsndfile through virtual I/O over
 * the given stream. makeSampleWriter picks by format, and makeStreamWriter serves streams that
 * cannot seek, so it never yields WAV. Each writer checks its stream after every block and in
 * finish, and throws the HostError from writeFailed, so a short write fails the job. finish must
 * follow the last write; for WAV it is the close that ends the file.
 */
#include "SampleFileWriter.h"

#include <cmath>
#include <istream>
#include <ostream>

#include "host/loader/HostError.h"
#include "host/base/NumberText.h"

#ifdef MODHOST_HAVE_SNDFILE
#include <sndfile.h>

#include "SoundStreamIo.h"
#endif

namespace host {
namespace {
// Standard output gets its own message, with a hint about pipes; any other path is named with a
// hint about disk space.
HostError writeFailed(const std::string& path) {
    if (path == kStandardStream) {
        return HostError("cannot write to standard output: writing failed (was the pipe closed?); check what reads it");
    }
    return HostError("cannot write '" + path + "': writing failed (is the disk full?); free some space or write elsewhere");
}

class CsvWriter : public SampleSink {
public:
    CsvWriter(std::ostream& stream, double sampleRate, std::string name)
        : out(stream), rate(sampleRate), path(std::move(name)) {
        // The header row goes out at construction, so a render with no samples still leaves a CSV
        // with its column names.
        out << "sample,seconds,input,output\n";
    }
    void write(std::int64_t first, std::span<const float> input, std::span<const float> output) override {
        for (std::size_t i = 0; i < output.size(); ++i) {
            const std::int64_t sample = first + static_cast<std::int64_t>(i);
            // Input is indexed with output's i, so both spans must have the same length. At 48000
            // Hz, sample 24000 gives 0.5 seconds.
            out << sample << ',' << formatDouble(static_cast<double>(sample) / rate, 9) << ','
                << formatFloat(input[i]) << ',' << formatFloat(output[i]) << '\n';
        }
        // The check runs once per block, so a failure partway through a block is reported when the
        // block ends.
        if (!out.good()) throw writeFailed(path);
    }
    void finish() override {
        out.flush();
        if (!out.good()) throw writeFailed(path);
    }

private:
    std::ostream& out;
    double rate;
    std::string path;
};

class RawWriter : public SampleSink {
public:
    RawWriter(std::ostream& stream, std::string name) : out(stream), path(std::move(name)) {}
    // The index and input are ignored: a raw file holds the output samples only, back to back.
    void write(std::int64_t, std::span<const float>, std::span<const float> output) override {
        // The host is little-endian (x86 on both builds): the floats go out as they are.
        out.write(reinterpret_cast<const char*>(output.data()),
                  static_cast<std::streamsize>(output.size() * sizeof(float)));
        if (!out.good()) throw writeFailed(path);
    }
    void finish() override {
        out.flush();
        if (!out.good()) throw writeFailed(path);
    }

private:
    std::ostream& out;
    std::string path;
};

#ifdef MODHOST_HAVE_SNDFILE
class WavWriter : public SampleSink {
public:
    WavWriter(std::iostream& stream, double sampleRate, const std::string& path) : target(path) {
        SF_INFO info{};
        // libsndfile takes a whole-number rate, so 44100.4 Hz is written as 44100.
        info.samplerate = static_cast<int>(std::lround(sampleRate));
        info.channels = 1;
        // RF64 that libsndfile turns into a plain RIFF WAV on closing when the file stays below
        // 4 GiB, whose sizes a RIFF header cannot hold.
        info.format = SF_FORMAT_RF64 | SF_FORMAT_FLOAT;
        // The stream is libsndfile's user data and must outlive this writer. The const_cast is
        // there because sf_open_virtual takes a non-const pointer.
        file = sf_open_virtual(const_cast<SF_VIRTUAL_IO*>(&soundStreamIo()), SFM_WRITE, &info, &stream);
        if (file == nullptr) {
            throw HostError("cannot write '" + path + "' as WAV: libsndfile says \"" + soundFileError(nullptr) +
                            "\"; write raw floats (.raw) or CSV (.csv) instead");
        }
        // The downgrade to plain RIFF is switched on right after opening, before any sample is
        // written.
        sf_command(file, SFC_RF64_AUTO_DOWNGRADE, nullptr, SF_TRUE);
    }
    // This covers a writer dropped without finish, for example during an exception. The close
    // result is ignored here because a destructor must not throw.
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
        // The handle is cleared before the check, so the destructor does not close it a second
        // time when finish throws.
        file = nullptr;
        if (closed != 0) throw writeFailed(target);
    }

private:
    SNDFILE* file = nullptr;
    std::string target;
};
#endif

// The format check comes first. On a build without libsndfile, the fallback branch returns
// nullptr.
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

std::unique_ptr<SampleSink> makeCsvWriter(std::ostream& out, double sampleRate, const std::string& path) {
    return std::make_unique<CsvWriter>(out, sampleRate, path);
}

std::unique_ptr<SampleSink> makeStreamWriter(SampleFileFormat format, std::ostream& out, double sampleRate,
                                             const std::string& path) {
    if (format == SampleFileFormat::Raw) return std::make_unique<RawWriter>(out, path);
    return makeCsvWriter(out, sampleRate, path);
}

std::unique_ptr<SampleSink> makeSampleWriter(SampleFileFormat format, std::iostream& file, double sampleRate,
                                             const std::string& path) {
    switch (format) {
    case SampleFileFormat::Csv: return makeCsvWriter(file, sampleRate, path);
    case SampleFileFormat::Raw: return std::make_unique<RawWriter>(file, path);
    case SampleFileFormat::Sound: return makeWavWriter(file, sampleRate, path);
    }
    // Reached only for a value outside the three enum members.
    return nullptr;
}

} // namespace host
