/*
 * Opens an input for render as a SampleFileReader that yields one channel of float samples.
 * RawReader copies 32-bit floats straight off a stream, CsvReader takes the last field of each
 * row, and SoundReader (only with libsndfile) picks one channel out of interleaved frames.
 * openSampleFile checks the format, the path and the channel, then builds the reader and, for a
 * regular file, fills in its length up front. Standard input is switched to binary mode and, for
 * sound files, first copied to a temporary file. Each read fills the span and returns fewer
 * samples only at the end; readSampleFile drains a reader into memory.
 */
#include "SampleFileReader.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string_view>
#include <system_error>

#include "AtomicFile.h"
#include "host/loader/HostError.h"
#include "host/base/NumberText.h"
#include "UsageError.h"

#ifdef MODHOST_HAVE_SNDFILE
#include <sndfile.h>

#include "SoundStreamIo.h"
#endif

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace host {
namespace {
constexpr std::size_t kRawSampleBytes = 4;

// Going through u8string makes the bytes read as UTF-8 on every platform, rather than in the
// native narrow encoding.
std::filesystem::path fromUtf8(const std::string& text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string toUtf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

bool isStandardInput(const std::string& path) { return path == kStandardStream; }

// Windows opens standard input in text mode, which would turn CR LF into LF and stop at the
// byte 0x1A: floats and sound files need every byte.
void readBytesAsTheyAre(std::istream& in) {
#ifdef _WIN32
    // Only std::cin is tied to stdin, so any other stream passed in is left as it is.
    if (&in == &std::cin) _setmode(_fileno(stdin), _O_BINARY);
#else
    (void)in;
#endif
}

// How messages name the input.
std::string inputName(const std::string& path) {
    return isStandardInput(path) ? std::string("standard input") : "'" + path + "'";
}

HostError notAudio(const std::string& path, const std::string& why, const std::string& remedy) {
    return HostError("cannot read " + inputName(path) + " as audio: " + why + "; " + remedy);
}

HostError noSamples(const std::string& path) {
    return notAudio(path, "it holds no samples", "give a file with at least one sample");
}

void requireReadableFile(const std::string& path) {
    std::error_code error;
    const std::filesystem::path file = fromUtf8(path);
    // The error_code overloads do not throw: a path whose status cannot be read counts as not a
    // folder here and then as not existing at the next check.
    if (std::filesystem::is_directory(file, error)) {
        throw HostError("cannot read " + inputName(path) + ": it is a folder; give an audio file");
    }
    if (!std::filesystem::exists(file, error)) {
        throw HostError("cannot read " + inputName(path) + ": no such file; check the path and the file name");
    }
}

// A named pipe or a device has no length to read ahead of time.
bool isRegularFile(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(fromUtf8(path), error);
}

std::unique_ptr<std::ifstream> openBinary(const std::string& path) {
    auto in = std::make_unique<std::ifstream>(fromUtf8(path), std::ios::binary);
    if (!*in) throw HostError("cannot read " + inputName(path) + ": the file cannot be opened; check its permissions");
    return in;
}

// --- raw floats ---------------------------------------------------------------------------

class RawReader : public SampleFileReader {
public:
    RawReader(std::istream& stream, std::string name, std::unique_ptr<std::istream> owned = nullptr)
        : in(stream), path(std::move(name)), file(std::move(owned)) {}

    // A file's size tells its length, and a size that is no whole number of floats is refused
    // before anything is read.
    void measure(std::uintmax_t bytes) {
        // The remainder is checked before emptiness: 10 bytes leave 2 over and are refused, 8
        // bytes give 2 frames, and 0 bytes pass this test and are then refused as empty.
        if (bytes % kRawSampleBytes != 0) throw partialFloat(bytes);
        if (bytes == 0) throw noSamples(path);
        fileInfo.frames = static_cast<std::int64_t>(bytes / kRawSampleBytes);
    }

    std::size_t read(std::span<float> out) override {
        // The host is little-endian (x86 on both builds): the bytes are the floats.
        in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size_bytes()));
        const auto got = static_cast<std::uintmax_t>(in.gcount());
        bytesRead += got;
        // bytesRead is the running total, so a stream whose length is not a multiple of 4 fails at
        // the read that reaches its end, and the message gives that total.
        if (got % kRawSampleBytes != 0) throw partialFloat(bytesRead);
        // bytesRead is zero here only when the stream gave nothing at all, so an empty pipe fails
        // on its first read, while a later short read just returns fewer samples.
        if (got < out.size_bytes() && bytesRead == 0) throw noSamples(path);
        return static_cast<std::size_t>(got / kRawSampleBytes);
    }

private:
    HostError partialFloat(std::uintmax_t bytes) const {
        return notAudio(path, "its " + std::to_string(bytes) + " bytes are not a whole number of 32-bit floats",
                        "give a file of raw little-endian 32-bit floats");
    }

    std::istream& in;
    std::string path;
    // Holds the opened file when the reader owns its stream; null for standard input, where `in`
    // refers to the caller's stream.
    std::unique_ptr<std::istream> file;
    std::uintmax_t bytesRead = 0;
};

// --- CSV ----------------------------------------------------------------------------------

std::string_view trimmedBlanks(std::string_view text) {
    // Only spaces and tabs are trimmed; an all-blank field becomes empty.
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Judged row by row, a semicolon wins over a tab and a tab over a comma: "1,5;2,5" splits at the
// semicolon, so its last field is "2,5".
char separatorOf(std::string_view row) {
    if (row.find(';') != std::string_view::npos) return ';';
    if (row.find('\t') != std::string_view::npos) return '\t';
    return ',';
}

std::string_view lastField(std::string_view row) {
    const std::size_t separator = row.rfind(separatorOf(row));
    std::string_view field = trimmedBlanks(separator == std::string_view::npos ? row : row.substr(separator + 1));
    // One pair of surrounding quotes is dropped, so "0.5" in quotes reads as 0.5; quotes inside
    // the field are left as they are.
    if (field.size() >= 2 && field.front() == '"' && field.back() == '"') field = field.substr(1, field.size() - 2);
    return field;
}

class CsvReader : public SampleFileReader {
public:
    CsvReader(std::istream& stream, std::string name, std::unique_ptr<std::istream> owned = nullptr)
        : in(stream), path(std::move(name)), file(std::move(owned)) {}

    void setFrames(std::int64_t count) { fileInfo.frames = count; }

    // The next sample, or nothing at the end. Throws HostError for a row that is not a number.
    std::optional<float> next() {
        while (std::getline(in, line)) {
            ++lineNumber;
            std::string_view row = line;
            // The byte order mark is skipped only on the first line of the stream.
            if (lineNumber == 1 && row.starts_with(kByteOrderMark)) row.remove_prefix(kByteOrderMark.size());
            // Removes the carriage return of a CR LF ending, which getline leaves in place.
            if (!row.empty() && row.back() == '\r') row.remove_suffix(1);
            const std::string_view content = trimmedBlanks(row);
            // Blank lines and lines starting with # are skipped and do not count as the first row.
            if (content.empty() || content.front() == '#') continue;
            const std::string_view field = lastField(row);
            const auto value = parseFloat(field);
            const bool firstRow = !rowSeen;
            rowSeen = true;
            if (value) {
                ++samples;
                return value;
            }
            // Only the first counted row may fail to parse; it is taken as a header and skipped,
            // while any later bad row throws with its line number.
            if (firstRow) continue; // a header
            throw notAudio(path,
                           "line " + std::to_string(lineNumber) + " ends in \"" + std::string(field) +
                               "\", which is not a number",
                           "give one number per line (the last column of each line is read)");
        }
        // Reached whenever the stream runs out: input that gave no number at all is refused as
        // empty, and otherwise the end is reported as nullopt.
        if (samples == 0) throw noSamples(path);
        return std::nullopt;
    }

    // Pulls one sample per next() call and stops early only at the end of the input.
    std::size_t read(std::span<float> out) override {
        std::size_t count = 0;
        while (count < out.size()) {
            const auto value = next();
            if (!value) break;
            out[count++] = *value;
        }
        return count;
    }

private:
    std::istream& in;
    std::string path;
    std::unique_ptr<std::istream> file;
    // Kept as a member so that getline reuses its storage from row to row.
    std::string line;
    long lineNumber = 0;
    bool rowSeen = false;
    std::int64_t samples = 0;
};

// A CSV file is read through once to count (and check) its rows, so that its length is known
// and a bad row stops the job before the render starts.
std::int64_t countCsvSamples(const std::string& path) {
    // Counts through its own stream on the same path, so the reader built afterwards still starts
    // at the top. Any HostError for a bad row is thrown here, before the render begins.
    const std::unique_ptr<std::ifstream> file = openBinary(path);
    CsvReader counter(*file, path);
    std::int64_t count = 0;
    while (counter.next()) ++count;
    return count;
}

// --- sound files through libsndfile -------------------------------------------------------

#ifdef MODHOST_HAVE_SNDFILE
constexpr sf_count_t kFramesPerRead = 4096;

// libsndfile trims a data size that runs past the end of the file and says so in its log; the
// lines for WAV, AIFF and AU.
bool headerPromisedMore(SNDFILE* file) {
    // A zero-filled buffer for the log; strlen then shortens the string to what libsndfile
    // actually wrote.
    std::string log(16384, '\0');
    sf_command(file, SFC_GET_LOG_INFO, log.data(), static_cast<int>(log.size()));
    log.resize(std::strlen(log.c_str()));
    std::size_t start = 0;
    // Walks the log one line at a time; a data-size line that also holds "(should be" is taken as
    // the sign that the size was trimmed.
    while (start < log.size()) {
        std::size_t end = log.find('\n', start);
        if (end == std::string::npos) end = log.size();
        const std::string_view entry = trimmedBlanks(std::string_view(log).substr(start, end - start));
        const bool dataSize = entry.starts_with("data :") || entry.starts_with("SSND :") || entry.starts_with("Data Size");
        if (dataSize && entry.find("(should be") != std::string_view::npos) return true;
        start = end + 1;
    }
    return false;
}

// Formats libsndfile reads only through external codecs, which modhost.exe's libsndfile is built
// without: refused on both builds alike, by their first bytes (before libsndfile, which on Windows
// would only say it does not know the file) and by the type libsndfile found.
const char* codecFormatName(std::span<const unsigned char> head) {
    // Compares the first bytes of the file with `magic`; a file shorter than the magic never
    // matches.
    const auto startsWith = [&](std::string_view magic) {
        return head.size() >= magic.size() && std::equal(magic.begin(), magic.end(), head.begin(),
                                                          [](char a, unsigned char b) { return static_cast<unsigned char>(a) == b; });
    };
    if (startsWith("fLaC")) return "a FLAC";
    if (startsWith("OggS")) return "an Ogg";
    // A tag, or the sync word of a layer III frame.
    if (startsWith("ID3") || (head.size() >= 2 && head[0] == 0xFF && (head[1] & 0xF6) == 0xF2)) return "an MP3";
    return nullptr;
}

// The second check, on the major type libsndfile reports for a file whose first bytes did not give
// it away.
const char* codecFormatName(int format) {
    switch (format & SF_FORMAT_TYPEMASK) {
    case SF_FORMAT_FLAC: return "a FLAC";
    case SF_FORMAT_OGG: return "an Ogg";
    case SF_FORMAT_MPEG: return "an MP3";
    default: return nullptr;
    }
}

HostError codecFormat(const std::string& path, const char* name) {
    return notAudio(path, std::string("it is ") + name + " file, which modhost reads on neither of its builds",
                    "convert it to WAV (ffmpeg -i IN OUT.wav, or sox IN OUT.wav)");
}

struct SoundFileCloser {
    void operator()(SNDFILE* file) const { sf_close(file); }
};

class SoundReader : public SampleFileReader {
public:
    // Reads the file at `path`, or, with `spooled`, the copy of standard input kept there.
    SoundReader(const std::string& name, int channel, std::unique_ptr<AtomicFile> spooled) : path(name), spool(std::move(spooled)) {
        // The magic checks need only the first four bytes; a shorter input leaves headSize below
        // 4.
        unsigned char head[4] = {};
        std::size_t headSize = 0;
        if (spool) {
            spool->stream().read(reinterpret_cast<char*>(head), sizeof head);
            headSize = static_cast<std::size_t>(spool->stream().gcount());
            // The peek must not use up the spool: clear the end-of-file state that a tiny input
            // sets, then rewind so libsndfile reads from byte 0.
            spool->stream().clear();
            spool->stream().seekg(0);
        } else {
            // A separate stream just for the peek, closed at the end of this block; libsndfile
            // then opens the path itself.
            const std::unique_ptr<std::ifstream> start = openBinary(path);
            start->read(reinterpret_cast<char*>(head), sizeof head);
            headSize = static_cast<std::size_t>(start->gcount());
        }
        if (const char* codec = codecFormatName(std::span<const unsigned char>(head, headSize))) throw codecFormat(path, codec);
        SF_INFO info{};
        if (spool) {
            // libsndfile reads the spooled stream through the callbacks from soundStreamIo, with
            // the stream as their user data.
            file.reset(sf_open_virtual(const_cast<SF_VIRTUAL_IO*>(&soundStreamIo()), SFM_READ, &info, &spool->stream()));
        } else {
#ifdef _WIN32
            // The wide-character open takes the path as UTF-16, so Windows paths with any
            // characters can be opened.
            file.reset(sf_wchar_open(fromUtf8(path).c_str(), SFM_READ, &info));
#else
            file.reset(sf_open(path.c_str(), SFM_READ, &info));
#endif
        }
        if (file == nullptr) {
            throw notAudio(path, "libsndfile says \"" + soundFileError(nullptr) + "\"",
                           "give a WAV, AIFF or other sound file, raw 32-bit floats (.raw) or CSV (.csv)");
        }
        if (const char* codec = codecFormatName(info.format)) throw codecFormat(path, codec);
        channels = info.channels;
        // openSampleFile has already made channel at least 1, so only the upper bound is tested;
        // --channel 3 on a stereo file is refused.
        if (channel > channels) {
            throw UsageError(inputName(path) + " has " + std::to_string(channels) + " channel(s), so there is no channel " +
                             std::to_string(channel) + "; give --channel from 1 to " + std::to_string(channels));
        }
        // The position of the chosen channel within each interleaved frame: channel 2 of a stereo
        // file reads indices 1, 3, 5 and so on.
        offset = static_cast<std::size_t>(channel - 1);
        fileInfo.channels = channels;
        fileInfo.sampleRate = static_cast<double>(info.samplerate);
        fileInfo.frames = static_cast<std::int64_t>(info.frames);
        if (info.frames <= 0) throw noSamples(path);
        if (channels > 1) {
            fileInfo.notes.push_back(inputName(path) + " has " + std::to_string(channels) + " channels; using channel " +
                                     std::to_string(channel) + " (give --channel N for another)");
        }
        if (headerPromisedMore(file.get())) {
            fileInfo.notes.push_back(inputName(path) + " is cut short: its header promises more samples than it holds; "
                                     "using the " + std::to_string(info.frames) + " there are");
        }
        // Room for kFramesPerRead frames of every channel, the most that one sf_readf_float call
        // in read asks for.
        interleaved.resize(static_cast<std::size_t>(kFramesPerRead) * static_cast<std::size_t>(channels));
    }
    std::size_t read(std::span<float> out) override {
        std::size_t count = 0;
        while (count < out.size()) {
            // Asks for at most kFramesPerRead frames so that they fit the buffer: a span of 10000
            // takes reads of 4096, 4096 and 1808 frames.
            const sf_count_t wanted = std::min<sf_count_t>(kFramesPerRead, static_cast<sf_count_t>(out.size() - count));
            const sf_count_t got = sf_readf_float(file.get(), interleaved.data(), wanted);
            for (sf_count_t i = 0; i < got; ++i) {
                out[count++] = interleaved[static_cast<std::size_t>(i) * static_cast<std::size_t>(channels) + offset];
            }
            // libsndfile returned fewer frames than were asked for, so the file has ended.
            if (got < wanted) break;
        }
        return count;
    }

private:
    std::string path;
    // Members are destroyed in reverse order, so the SNDFILE is closed before the spool stream it
    // reads through goes away.
    std::unique_ptr<AtomicFile> spool; // before the file, which reads from it
    std::unique_ptr<SNDFILE, SoundFileCloser> file;
    int channels = 1;
    std::size_t offset = 0;
    std::vector<float> interleaved;
};

// Standard input kept in a temporary file (removed with the reader), for libsndfile to seek in.
std::unique_ptr<AtomicFile> spoolStandardInput(std::istream& in) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path();
    auto spool = std::make_unique<AtomicFile>(toUtf8(folder / "modhost-standard-input"));
    std::vector<char> buffer(1 << 16);
    // Each pass writes what the last read got, including the final partial block that sets the
    // end-of-file state and ends the loop.
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        spool->stream().write(buffer.data(), in.gcount());
    }
    // A failed write leaves the spool stream not good, and this is reported as a lack of space.
    if (!spool->stream().good()) {
        throw HostError("cannot keep standard input in a temporary file in " + toUtf8(folder) +
                        " (is the disk full?); free some space there or give --in a file");
    }
    // Both positions are rewound so that the peek and then libsndfile start at the first byte.
    spool->stream().seekg(0);
    spool->stream().seekp(0);
    return spool;
}
#endif

std::unique_ptr<SampleFileReader> openSound([[maybe_unused]] const std::string& path, [[maybe_unused]] int channel,
                                            [[maybe_unused]] std::istream& standardInput) {
#ifdef MODHOST_HAVE_SNDFILE
    return std::make_unique<SoundReader>(path, channel,
                                         isStandardInput(path) ? spoolStandardInput(standardInput) : nullptr);
#else
    return nullptr; // refused by requireSupported
#endif
}
} // namespace

std::unique_ptr<SampleFileReader> openSampleFile(const std::string& path, SampleFileFormat format, int channel,
                                                 std::istream& standardInput) {
    // The format is checked before the path, so an unsupported format is reported even when the
    // file is missing.
    requireSupported(format, path);
    const bool fromStandardInput = isStandardInput(path);
    // Standard input is switched to binary before any byte is read from it; a named path must
    // exist and not be a folder.
    if (fromStandardInput) readBytesAsTheyAre(standardInput);
    else requireReadableFile(path);
    // Checked before the format branch, so it holds for sound files too.
    if (channel < 1) throw UsageError("channels count from 1; give --channel 1 or higher");
    if (format == SampleFileFormat::Sound) return openSound(path, channel, standardInput);
    // Raw and CSV inputs hold one channel, so only channel 1 is accepted for them.
    if (channel != 1) {
        throw UsageError(inputName(path) + " has one channel, so there is no channel " + std::to_string(channel) +
                         "; leave out --channel");
    }
    // A pipe, a device or standard input is read as it comes, with its length not known ahead.
    const bool measurable = !fromStandardInput && isRegularFile(path);
    std::unique_ptr<std::istream> file;
    if (!fromStandardInput) file = openBinary(path);
    std::istream& in = fromStandardInput ? standardInput : *file;
    if (format == SampleFileFormat::Raw) {
        auto reader = std::make_unique<RawReader>(in, path, std::move(file));
        if (measurable) {
            std::error_code error;
            const std::uintmax_t bytes = std::filesystem::file_size(fromUtf8(path), error);
            // If the size cannot be read, the length simply stays unknown instead of failing the
            // open.
            if (!error) reader->measure(bytes);
        }
        return reader;
    }
    std::optional<std::int64_t> rows;
    // The counting pass reads the whole file once before the reader reads it again.
    if (measurable) rows = countCsvSamples(path);
    auto reader = std::make_unique<CsvReader>(in, path, std::move(file));
    if (rows) reader->setFrames(*rows);
    return reader;
}

LoadedSamples readSampleFile(const std::string& path, SampleFileFormat format, int channel) {
    const std::unique_ptr<SampleFileReader> reader = openSampleFile(path, format, channel, std::cin);
    LoadedSamples loaded;
    loaded.sampleRate = reader->info().sampleRate;
    loaded.channels = reader->info().channels;
    std::vector<float> block(4096);
    while (true) {
        // A short read ends the loop: 5000 samples come as 4096 and then 904.
        const std::size_t got = reader->read(block);
        loaded.samples.insert(loaded.samples.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(got));
        if (got < block.size()) break;
    }
    if (loaded.samples.empty()) throw noSamples(path);
    return loaded;
}

} // namespace host
