// The sample files render reads and writes, on both builds: the CSV rules (from a file and from
// standard input alike), raw floats and WAV through pipes, which channel of several is used, a
// WAV cut short, RF64 past 4 GiB, writers that cannot write everything, and reading as the
// render goes.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <istream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "CliTestSupport.h"
#include "host/loader/HostError.h"
#include "host/modhost/AtomicFile.h"
#include "host/modhost/RenderCommand.h"
#include "host/modhost/SampleFileReader.h"
#include "host/modhost/SampleFileWriter.h"
#include "host/modhost/StreamedSamples.h"
#include "host/modhost/UsageError.h"

namespace {

using clitest::bits;
using clitest::rawBytes;
using clitest::rawSamples;
using clitest::csvColumn;
using clitest::run;

// Takes the low `bytes` bytes of value, least significant first, so (16, 4) gives 10 00 00 00 and
// higher bytes are dropped.
std::string littleEndian(std::uint64_t value, int bytes) {
    std::string text;
    for (int i = 0; i < bytes; ++i) text.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
    return text;
}

// Builds the value from the highest byte down, so each shift makes room for the next lower byte;
// bytes must hold at least at + count characters.
std::uint64_t readLittleEndian(const std::string& bytes, std::size_t at, int count) {
    std::uint64_t value = 0;
    for (int i = count - 1; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// A RIFF WAV of 32-bit floats, frames interleaved; `declaredFrames` is what its header says.
std::string floatWav(int channels, int rate, const std::vector<float>& interleaved, std::size_t declaredFrames) {
    // Each frame holds one 4-byte float per channel, so stereo gives 8.
    const std::size_t frameBytes = 4 * static_cast<std::size_t>(channels);
    // The declared size comes from declaredFrames, not from the samples given, so a header can
    // promise more data than follows.
    const std::size_t declaredBytes = declaredFrames * frameBytes;
    // The RIFF size counts "WAVE" (4), the fmt chunk with its header (24) and the data header (8)
    // plus the declared data, so a cut-short file also overstates its total.
    std::string wav = "RIFF" + littleEndian(4 + 24 + 8 + declaredBytes, 4) + "WAVE";
    // Format tag 3 marks IEEE floats; byte rate is rate × frameBytes, for example 8000 × 8 = 64000
    // for stereo.
    wav += "fmt " + littleEndian(16, 4) + littleEndian(3, 2) + littleEndian(channels, 2) + littleEndian(rate, 4) +
           littleEndian(rate * frameBytes, 4) + littleEndian(frameBytes, 2) + littleEndian(32, 2);
    // The data chunk announces declaredBytes but holds only the samples actually passed.
    wav += "data" + littleEndian(declaredBytes, 4) + rawBytes(interleaved);
    return wav;
}

// Same bytes as littleEndian, in the opposite order.
std::string bigEndian(std::uint64_t value, int bytes) {
    std::string text = littleEndian(value, bytes);
    return std::string(text.rbegin(), text.rend());
}

enum class Aiff { Plain, Compressed };

// A mono AIFF (or AIFC, uncompressed) of 16-bit samples at 8000 Hz; COMM and SSND announce
// `declaredFrames`.
std::string pcm16Aiff(const std::vector<std::int16_t>& samples, std::size_t declaredFrames, Aiff kind = Aiff::Plain) {
    // A mono 16-bit frame is 2 bytes.
    const std::size_t declaredBytes = 2 * declaredFrames;
    const std::string rate8000("\x40\x0B\xFA\x00\x00\x00\x00\x00\x00\x00", 10); // 80-bit extended
    // The COMM body is 18 bytes for AIFF: channels, frame count, sample size and the 10-byte rate.
    std::string common = bigEndian(1, 2) + bigEndian(declaredFrames, 4) + bigEndian(16, 2) + rate8000;
    std::string chunks;
    // The AIFC form adds an FVER chunk ahead of COMM and a compression type and name at the end of
    // COMM.
    if (kind == Aiff::Compressed) {
        chunks += "FVER" + bigEndian(4, 4) + bigEndian(0xA2805140u, 4);
        common += "NONE" + std::string(2, '\0'); // and an empty compression name, padded
    }
    // The chunk size is taken from the body as built, so it covers the AIFC additions too.
    chunks += "COMM" + bigEndian(common.size(), 4) + common;
    // The SSND size counts its 8 bytes of offset and block size, both zero, plus the declared
    // sample bytes.
    chunks += "SSND" + bigEndian(8 + declaredBytes, 4) + bigEndian(0, 4) + bigEndian(0, 4);
    // The FORM size counts the form type, every chunk built so far and the declared samples; the
    // real samples are appended afterwards, so a short file overstates this too.
    std::string aiff = "FORM" + bigEndian(4 + chunks.size() + declaredBytes, 4) +
                       (kind == Aiff::Compressed ? "AIFC" : "AIFF") + chunks;
    // Samples go out as big-endian two's complement; read back they scale so that 8192 gives 0.25
    // and -16384 gives -0.5.
    for (const std::int16_t sample : samples) aiff += bigEndian(static_cast<std::uint16_t>(sample), 2);
    return aiff;
}

// A mono AU of big-endian 32-bit floats at 8000 Hz whose header announces `declaredFrames`.
std::string floatAu(const std::vector<float>& samples, std::size_t declaredFrames) {
    // The header is six 4-byte fields, hence the data offset of 24; the data size is declared, not
    // measured.
    std::string au = ".snd" + bigEndian(24, 4) + bigEndian(4 * declaredFrames, 4) + bigEndian(6, 4) +
                     bigEndian(8000, 4) + bigEndian(1, 4);
    // bit_cast keeps each float's exact bits before they are written big-endian.
    for (const float sample : samples) au += bigEndian(std::bit_cast<std::uint32_t>(sample), 4);
    return au;
}

// An RF64 WAV of mono 32-bit floats at 8000 Hz: the 32-bit sizes say "see ds64", which
// announces `declaredFrames`.
std::string floatRf64(const std::vector<float>& samples, std::size_t declaredFrames) {
    const std::size_t declaredBytes = 4 * declaredFrames;
    // The 0xFFFFFFFF sizes send the reader to ds64 for the real ones.
    std::string wav = "RF64" + littleEndian(0xFFFFFFFFu, 4) + "WAVE";
    // The ds64 body is 28 bytes: 8-byte RIFF size, data size and frame count, then an empty table
    // count. The RIFF size counts WAVE (4), ds64 (36), fmt (24) and the data header (8), so 3
    // declared frames give 12 data bytes and a RIFF size of 84.
    wav += "ds64" + littleEndian(28, 4) + littleEndian(4 + 36 + 24 + 8 + declaredBytes, 8) +
           littleEndian(declaredBytes, 8) + littleEndian(declaredFrames, 8) + littleEndian(0, 4);
    wav += "fmt " + littleEndian(16, 4) + littleEndian(3, 2) + littleEndian(1, 2) + littleEndian(8000, 4) +
           littleEndian(8000 * 4, 4) + littleEndian(4, 2) + littleEndian(32, 2);
    wav += "data" + littleEndian(0xFFFFFFFFu, 4) + rawBytes(samples);
    return wav;
}

// Reads until a read comes back short. When the data ends exactly on a block end, one more call
// returns 0 and ends the loop.
std::vector<float> readAll(host::SampleFileReader& reader) {
    std::vector<float> samples;
    std::vector<float> block(3); // small blocks, so that rows and frames cross block ends
    while (true) {
        const std::size_t got = reader.read(block);
        samples.insert(samples.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(got));
        if (got < block.size()) return samples;
    }
}

// Compares bit patterns, so -0.0 against 0.0 or a changed subnormal counts as a mismatch.
void expectSameBits(const std::vector<float>& actual, const std::vector<float>& expected, const std::string& what) {
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(bits(actual[i]), bits(expected[i])) << what << " #" << i;
}

// --- CSV rules ----------------------------------------------------------------------------

struct CsvCase {
    const char* name;
    const char* text;
    std::vector<float> samples;
    // A phrase the refusal's message must contain; nullptr means the text must be read without
    // error.
    const char* error = nullptr; // part of the sentence, when the text is refused
};

// Lets gtest print a failing case by its name instead of dumping the struct.
void PrintTo(const CsvCase& c, std::ostream* os) { *os << c.name; }

class CsvRules : public ::testing::TestWithParam<CsvCase> {};

// Each case is read once from a scratch file and once through "-" with the same text as standard
// input, and both must give the same samples or the same refusal.
TEST_P(CsvRules, ReadTheSameFromAFileAndFromStandardInput) {
    const CsvCase& c = GetParam();
    clitest::ScratchFolder scratch;
    scratch.write("in.csv", c.text);
    for (const bool piped : {false, true}) {
        const std::string where = piped ? "standard input" : "file";
        std::istringstream standardInput(c.text);
        try {
            // The path "-" selects the stream passed last; channel 1 is the only one a CSV column
            // gives.
            const auto reader = host::openSampleFile(piped ? "-" : scratch.path("in.csv"), host::SampleFileFormat::Csv,
                                                     1, standardInput);
            const std::vector<float> samples = readAll(*reader);
            EXPECT_EQ(c.error, nullptr) << where << ": read " << samples.size() << " samples";
            expectSameBits(samples, c.samples, where);
            // The frame count is only checked for the file, since a pipe's length is not known
            // when it is opened.
            if (!piped) {
                EXPECT_EQ(reader->info().frames, static_cast<std::int64_t>(c.samples.size()));
            }
        } catch (const host::HostError& error) {
            ASSERT_NE(c.error, nullptr) << where << ": " << error.what();
            EXPECT_NE(std::string(error.what()).find(c.error), std::string::npos) << where << ": " << error.what();
        }
    }
}

// Together the cases show these rules: each row yields its last field, only the first row may be a
// non-numeric header, a byte-order mark is stripped, and rows that are blank or start with # are
// skipped wherever they stand. Comma, semicolon and tab all separate fields, and quotes and spaces
// around a number are trimmed. A comma inside a semicolon row stays part of the field, so "2,5" is
// refused, and a text with no numeric rows is refused as empty.
INSTANTIATE_TEST_SUITE_P(
    SampleFiles, CsvRules,
    ::testing::Values(
        CsvCase{"OneNumberPerRow", "1\n-2.5\n3e-3\n", {1.0f, -2.5f, 3e-3f}},
        CsvCase{"ByteOrderMarkIsNoHeader", "\xEF\xBB\xBF" "0.5\n1\n", {0.5f, 1.0f}},
        CsvCase{"ByteOrderMarkBeforeAHeader", "\xEF\xBB\xBF" "level\n3\n", {3.0f}},
        CsvCase{"CrLf", "time,level\r\n0,1.5\r\n1,2\r\n", {1.5f, 2.0f}},
        CsvCase{"NoNewlineAtTheEnd", "1\n2", {1.0f, 2.0f}},
        CsvCase{"RenderOutputGivesItsLastColumn", "sample,seconds,input,output\n0,0,1,-5\n1,2.2e-05,2,7\n", {-5.0f, 7.0f}},
        CsvCase{"Semicolons", "a;b\n1;2.5\n", {2.5f}},
        CsvCase{"Tabs", "1\t-3\n2\t4\n", {-3.0f, 4.0f}},
        CsvCase{"QuotedFieldsAndBlanks", "\"t\", \"v\"\n0, \"1.5\" \n1,  -2  \n", {1.5f, -2.0f}},
        CsvCase{"CommentsAndBlankRowsAnywhere", "# made by hand\n\n  \nx\n1\n  # two\n\t\n2\n", {1.0f, 2.0f}},
        CsvCase{"DecimalCommaIsRefused", "x;y\n1;2,5\n", {}, "line 2 ends in \"2,5\", which is not a number"},
        CsvCase{"OnlyTheFirstRowIsAHeader", "a\nb\n1\n", {}, "line 2 ends in \"b\""},
        CsvCase{"EmptyLastField", "1\n2,\n", {}, "line 2 ends in \"\""},
        CsvCase{"OnlyAHeader", "\xEF\xBB\xBF" "level\r\n", {}, "it holds no samples"},
        CsvCase{"Empty", "", {}, "it holds no samples"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- raw floats and sound files -----------------------------------------------------------

TEST(SampleFiles, RawFromStandardInputKeepsEveryBitAndRefusesAPartialFloat) {
    // Negative zero, the smallest subnormal and the largest float test that the raw path keeps
    // every bit.
    const std::vector<float> samples = {0.1f, -0.0f, 1e-45f, 3.4028235e38f, -2.5f, 10.0f, 11.0f};
    std::istringstream whole(rawBytes(samples));
    const auto reader = host::openSampleFile("-", host::SampleFileFormat::Raw, 1, whole);
    EXPECT_FALSE(reader->info().frames.has_value()); // a pipe's length is learnt at its end
    expectSameBits(readAll(*reader), samples, "raw");

    // Two stray bytes leave a partial float at the end, which the read must refuse.
    std::istringstream partial(rawBytes(samples) + "xy");
    const auto cut = host::openSampleFile("-", host::SampleFileFormat::Raw, 1, partial);
    EXPECT_THROW(readAll(*cut), host::HostError);
    // An empty pipe is refused too, and on reading rather than on opening.
    std::istringstream empty("");
    const auto nothing = host::openSampleFile("-", host::SampleFileFormat::Raw, 1, empty);
    EXPECT_THROW(readAll(*nothing), host::HostError);
}

struct SoundCase {
    const char* name;
    std::string bytes;
    // 1-based: channel 2 takes the second value of each interleaved frame.
    int channel;
    std::vector<float> samples;
    const char* note; // part of the warning, or "" for none
};

void PrintTo(const SoundCase& c, std::ostream* os) { *os << c.name; }

class SoundInputs : public ::testing::TestWithParam<SoundCase> {};

// Every case is read from a file and from standard input; both must give the samples and rate
// 8000, and either no note or exactly one note holding the expected phrase.
TEST_P(SoundInputs, GiveTheChannelAndSayWhatTheyDid) {
    const SoundCase& c = GetParam();
    clitest::ScratchFolder scratch;
    scratch.write("in.wav", c.bytes);
    for (const bool piped : {false, true}) {
        std::istringstream standardInput(c.bytes);
        const auto reader = host::openSampleFile(piped ? "-" : scratch.path("in.wav"), host::SampleFileFormat::Sound,
                                                 c.channel, standardInput);
        expectSameBits(readAll(*reader), c.samples, piped ? "piped" : "file");
        EXPECT_EQ(reader->info().sampleRate, 8000.0);
        const std::vector<std::string>& notes = reader->info().notes;
        if (std::string(c.note).empty()) {
            // The text after << is only evaluated when the check fails, so front() is never called
            // on an empty list.
            EXPECT_TRUE(notes.empty()) << notes.front();
        } else {
            ASSERT_EQ(notes.size(), 1u);
            EXPECT_NE(notes.front().find(c.note), std::string::npos) << notes.front();
        }
    }
}

// The cut-short cases declare far more frames than they hold (1000 against 4, 500 against 3) and
// must still give the frames present. The last case checks that a LIST chunk after the data is not
// read as samples.
INSTANTIATE_TEST_SUITE_P(
    SampleFiles, SoundInputs,
    ::testing::Values(
        SoundCase{"Mono", floatWav(1, 8000, {1, 2, 3, 4, 5}, 5), 1, {1, 2, 3, 4, 5}, ""},
        SoundCase{"StereoGivesChannelOne", floatWav(2, 8000, {1, -1, 2, -2, 3, -3}, 3), 1, {1, 2, 3},
                  "has 2 channels; using channel 1 (give --channel N for another)"},
        SoundCase{"StereoChannelTwo", floatWav(2, 8000, {1, -1, 2, -2, 3, -3}, 3), 2, {-1, -2, -3},
                  "has 2 channels; using channel 2"},
        SoundCase{"CutShort", floatWav(1, 8000, {1, 2, 3, 4}, 1000), 1, {1, 2, 3, 4},
                  "is cut short: its header promises more samples than it holds; using the 4 there are"},
        // The header is read by modhost, not judged from libsndfile's log: each container.
        SoundCase{"AiffWhole", pcm16Aiff({8192, -16384}, 2), 1, {0.25f, -0.5f}, ""},
        SoundCase{"AiffCutShort", pcm16Aiff({8192, -16384, 4096}, 500), 1, {0.25f, -0.5f, 0.125f},
                  "is cut short: its header promises more samples than it holds; using the 3 there are"},
        SoundCase{"AifcWhole", pcm16Aiff({8192, -16384}, 2, Aiff::Compressed), 1, {0.25f, -0.5f}, ""},
        SoundCase{"AifcCutShort", pcm16Aiff({8192, -16384}, 9, Aiff::Compressed), 1, {0.25f, -0.5f},
                  "is cut short: its header promises more samples than it holds; using the 2 there are"},
        SoundCase{"Rf64Whole", floatRf64({1, -2, 3}, 3), 1, {1, -2, 3}, ""},
        SoundCase{"Rf64CutShort", floatRf64({1, -2, 3}, 70), 1, {1, -2, 3},
                  "is cut short: its header promises more samples than it holds; using the 3 there are"},
        SoundCase{"AuWhole", floatAu({1, -2}, 2), 1, {1, -2}, ""},
        SoundCase{"AuCutShort", floatAu({1, -2, 3}, 64), 1, {1, -2, 3},
                  "is cut short: its header promises more samples than it holds; using the 3 there are"},
        SoundCase{"WavWithAChunkAfterItsData", floatWav(1, 8000, {1, 2}, 2) + "LIST" + littleEndian(4, 4) + "INFO", 1,
                  {1, 2}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Channel 3 of a stereo file is refused when the file is opened; the empty stream only fills the
// parameter.
TEST(SampleFiles, AChannelTheFileDoesNotHaveIsAUsageError) {
    clitest::ScratchFolder scratch;
    scratch.write("in.wav", floatWav(2, 8000, {1, -1}, 1));
    std::istringstream none;
    EXPECT_THROW(host::openSampleFile(scratch.path("in.wav"), host::SampleFileFormat::Sound, 3, none), host::UsageError);
}

// --- RF64 ---------------------------------------------------------------------------------

// A seekable stream that keeps the first bytes written (the header) and only counts the rest,
// so that a WAV past 4 GiB can be written without the disk.
class HeaderKeepingBuffer : public std::streambuf {
public:
    // The first 65536 bytes are kept, which covers the header the test inspects.
    static constexpr std::int64_t kKept = 1 << 16;
    std::string head;
    // The highest position written so far, which stands for the stream's length.
    std::int64_t size = 0;

protected:
    // Copies whatever part of a write falls before kKept, growing head as needed, then moves the
    // position on. Every write reports full success, and a later write over the header after
    // seeking back replaces it in head.
    std::streamsize xsputn(const char* data, std::streamsize count) override {
        if (position < kKept) {
            const std::int64_t kept = std::min<std::int64_t>(count, kKept - position);
            if (static_cast<std::int64_t>(head.size()) < position + kept) head.resize(static_cast<std::size_t>(position + kept));
            std::memcpy(head.data() + position, data, static_cast<std::size_t>(kept));
        }
        position += count;
        size = std::max(size, position);
        return count;
    }
    // Single-character puts go through xsputn, and EOF, sent only to flush, counts as success.
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        const char byte = traits_type::to_char_type(c);
        xsputn(&byte, 1);
        return c;
    }
    // Reads are served from head alone and return 0 past it.
    std::streamsize xsgetn(char* data, std::streamsize count) override {
        const std::int64_t got = std::clamp<std::int64_t>(static_cast<std::int64_t>(head.size()) - position, 0, count);
        if (got > 0) std::memcpy(data, head.data() + position, static_cast<std::size_t>(got));
        position += got;
        return got;
    }
    // beg, cur and end count from 0, the position and the size; the target is not range-checked.
    pos_type seekoff(off_type offset, std::ios::seekdir direction, std::ios::openmode) override {
        const std::int64_t base = direction == std::ios::beg ? 0 : direction == std::ios::cur ? position : size;
        position = base + offset;
        return position;
    }
    pos_type seekpos(pos_type at, std::ios::openmode) override {
        position = at;
        return at;
    }

private:
    std::int64_t position = 0;
};

TEST(SampleFiles, WavPast4GiBBecomesRf64WithItsTrueSizes) {
    HeaderKeepingBuffer buffer;
    std::iostream stream(&buffer);
    const std::vector<float> block(1 << 16, 0.25f);
    // A 65536-float block is 262144 bytes, so 2^32 / 262144 = 16384 blocks fill exactly 4 GiB; the
    // extra block takes the data past the 32-bit limit.
    const std::int64_t blocks = (std::int64_t{1} << 32) / static_cast<std::int64_t>(block.size() * 4) + 1;
    {
        const auto writer = host::makeSampleWriter(host::SampleFileFormat::Sound, stream, 48000.0, "big.wav");
        // The first argument moves on by one block, 65536 frames, per call.
        for (std::int64_t i = 0; i < blocks; ++i) writer->write(i * 65536, block, block);
        // The writer is finished and destroyed before any header byte is checked.
        writer->finish();
    }
    // 16385 × 65536 = 1,073,807,360 frames.
    const std::uint64_t frames = static_cast<std::uint64_t>(blocks) * block.size();
    ASSERT_GE(buffer.head.size(), 44u);
    EXPECT_EQ(buffer.head.substr(0, 4), "RF64");
    // Offsets: RF64 at 0, WAVE at 8, ds64 at 12, its 4-byte size at 16, then the 8-byte RIFF size,
    // data size and frame count at 20, 28 and 36.
    EXPECT_EQ(buffer.head.substr(12, 4), "ds64");
    // The RIFF size leaves out the 8 bytes of id and size field in front of it.
    EXPECT_EQ(readLittleEndian(buffer.head, 20, 8), static_cast<std::uint64_t>(buffer.size - 8)); // RIFF size
    EXPECT_EQ(readLittleEndian(buffer.head, 28, 8), frames * 4);                                  // data size
    EXPECT_EQ(readLittleEndian(buffer.head, 36, 8), frames);                                      // frames
}

TEST(SampleFiles, ASmallWavStaysAPlainRiffWav) {
    clitest::ScratchFolder scratch;
    const std::vector<float> samples = {0.5f, -0.0f, 1e-45f};
    {
        // The file is committed before the scope ends, and the bytes are read only after that.
        host::AtomicFile file(scratch.path("small.wav"));
        const auto writer = host::makeSampleWriter(host::SampleFileFormat::Sound, file.stream(), 8000.0, "small.wav");
        writer->write(0, samples, samples);
        writer->finish();
        file.commit();
    }
    const std::string bytes = scratch.read("small.wav");
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    // A plain RIFF keeps its real 32-bit size: the total length less 8.
    EXPECT_EQ(readLittleEndian(bytes, 4, 4), bytes.size() - 8);
    EXPECT_EQ(bytes.substr(8, 4), "WAVE");
    const host::LoadedSamples loaded = host::readSampleFile(scratch.path("small.wav"), host::SampleFileFormat::Sound, 1);
    expectSameBits(loaded.samples, samples, "read back");
}

// --- writers that cannot write everything -------------------------------------------------

// Takes `room` bytes, then refuses.
class FullDisk : public std::streambuf {
public:
    // room is how many bytes will still be accepted.
    explicit FullDisk(std::streamsize bytes) : room(bytes) {}

protected:
    // A short count is how the stream learns that the rest was not written.
    std::streamsize xsputn(const char*, std::streamsize count) override {
        const std::streamsize taken = std::min(count, room);
        room -= taken;
        return taken;
    }
    int_type overflow(int_type c) override {
        // Once full, single characters are refused with EOF too.
        if (room == 0) return traits_type::eof();
        --room;
        return c;
    }

private:
    std::streamsize room;
};

// 4096 samples take well over 1000 bytes in either format. The failure may only show when the
// writer flushes, so write and finish share one EXPECT_THROW.
TEST(SampleFiles, AWriterThatCannotWriteEverythingFails) {
    const std::vector<float> samples(4096, 1.0f);
    for (const auto format : {host::SampleFileFormat::Csv, host::SampleFileFormat::Raw}) {
        FullDisk disk(1000);
        std::iostream stream(&disk);
        const auto writer = host::makeSampleWriter(format, stream, 44100.0, "out");
        EXPECT_THROW({
            writer->write(0, samples, samples);
            writer->finish();
        }, host::HostError) << static_cast<int>(format);
    }
}

// --- reading as the render goes -----------------------------------------------------------

// Counts up from 0, and remembers the largest read it was asked for.
class CountingReader : public host::SampleFileReader {
public:
    // The frame count is set only when the length is known, as it would be for a file rather than
    // a pipe.
    CountingReader(std::int64_t samples, bool lengthKnown) : total(samples) {
        if (lengthKnown) fileInfo.frames = samples;
    }
    // Records the largest request, then hands out the next numbers up to total; a short return
    // marks the end.
    std::size_t read(std::span<float> out) override {
        largestRead = std::max(largestRead, out.size());
        std::size_t count = 0;
        while (count < out.size() && next < total) out[count++] = static_cast<float>(next++);
        return count;
    }
    std::size_t largestRead = 0;

private:
    std::int64_t total;
    std::int64_t next = 0;
};

// Both a known and an unknown length are tried.
TEST(StreamedSamples, ReadsForwardInBlocksSkipsAndEndsInSilence) {
    for (const bool lengthKnown : {true, false}) {
        auto counting = std::make_unique<CountingReader>(1'000'000, lengthKnown);
        CountingReader& reader = *counting;
        const host::StreamedSamples samples(std::move(counting));
        EXPECT_EQ(samples.lengthKnown(), lengthKnown);
        std::vector<float> block(4);
        // Asking for frame 10 first means 0 to 9 are read and thrown away, so the block holds 10
        // to 13.
        samples.fill(10, block); // what came before is read and dropped
        EXPECT_EQ(block, (std::vector<float>{10, 11, 12, 13}));
        // Only 999998 and 999999 exist; the two frames past the end come back as zeros.
        samples.fill(999'998, block);
        EXPECT_EQ(block, (std::vector<float>{999'998, 999'999, 0, 0}));
        // Even when the length was unknown at the start, reaching the end makes it known.
        EXPECT_EQ(samples.length(), 1'000'000);
        EXPECT_LE(reader.largestRead, 4096u); // never the whole file at once
        // Reading only goes forward, so asking for frame 0 again is refused.
        EXPECT_THROW(samples.fill(0, block), host::HostError);
    }
}

// --- render through pipes -----------------------------------------------------------------

// The rescaler on its default range.
const std::vector<float> kInputs = {-3.0f, 2.5f, 5.0f, 10.0f, 12.0f};
const std::vector<float> kOutputs = {-5.0f, -2.5f, 1.49011612e-07f, 5.00000048f, 5.00000048f};

// The library path goes first, and input is fed as standard input.
clitest::CommandResult render(std::vector<std::string> arguments, const std::string& input = "") {
    arguments.insert(arguments.begin(), RESCALER_LIBRARY);
    return run(&host::runRenderCommand, arguments, input);
}

struct PipeCase {
    const char* name;
    std::vector<std::string> arguments;
    std::string input;
};

void PrintTo(const PipeCase& c, std::ostream* os) { *os << c.name; }

class RenderThroughPipes : public ::testing::TestWithParam<PipeCase> {};

// Each case renders kInputs to standard output as raw floats; from a pipe the render runs to
// the end of the input.
TEST_P(RenderThroughPipes, GivesTheDocumentedValues) {
    std::vector<std::string> arguments = GetParam().arguments;
    // With --block 2, the five inputs take three blocks, the last one half full.
    arguments.insert(arguments.end(), {"--out", "-", "--format", "raw", "--block", "2"});
    const auto result = render(arguments, GetParam().input);
    ASSERT_EQ(result.code, 0) << result.err;
    expectSameBits(rawSamples(result.out), kOutputs, GetParam().name);
}

// The same five inputs come as raw floats, as CSV with a byte-order mark and CRLF rows, and as a
// float WAV.
INSTANTIATE_TEST_SUITE_P(
    SampleFiles, RenderThroughPipes,
    ::testing::Values(PipeCase{"Raw", {"--in", "-", "--in-format", "raw"}, rawBytes(kInputs)},
                      PipeCase{"CsvByDefault", {"--in", "-"}, "\xEF\xBB\xBF" "-3\r\n2.5\r\n5\r\n10\r\n12\r\n"},
                      PipeCase{"Wav", {"--in", "-", "--in-format", "wav"}, floatWav(1, 8000, kInputs, 5)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RenderThroughPipes, SecondsCutAPipeShortAndTheTableNeedsThem) {
    // At 1000 samples per second, 0.003 seconds is 3 samples, so only the first three outputs come
    // out although the pipe holds five.
    const auto result = render({"--in", "-", "--in-format", "raw", "--rate", "1000", "--seconds", "0.003", "--out", "-",
                                "--format", "raw"},
                               rawBytes(kInputs));
    ASSERT_EQ(result.code, 0) << result.err;
    expectSameBits(rawSamples(result.out), std::vector<float>(kOutputs.begin(), kOutputs.begin() + 3), "3 ms");

    // A pipe with neither --seconds nor --out is refused with exit code 2.
    const auto table = render({"--in", "-"}, "1\n2\n");
    EXPECT_EQ(table.code, 2);
    EXPECT_NE(table.err.find("give --seconds or --out"), std::string::npos) << table.err;
}

TEST(RenderThroughPipes, ControlRateRunsToTheEndOfThePipe) {
    std::string input;
    // The inputs run 0, 1, 2, 0, 1, 2, 0, 1, 2, 0.
    for (int i = 0; i < 10; ++i) input += std::to_string(i % 3) + "\n";
    const auto result = run(&host::runRenderCommand,
                            {FLOAT_TO_LIST_LIBRARY, "--in", "-", "--block", "4", "--list", "a=10,b=20,c=30",
                             "--set", "choose by=index", "--out", "-"},
                            input);
    ASSERT_EQ(result.code, 0) << result.err;
    // One value per block of 4, from each block's first input: 0, 1 (sample 4), 2 (sample 8).
    EXPECT_EQ(csvColumn(result.out, 3),
              (std::vector<float>{10, 10, 10, 10, 20, 20, 20, 20, 30, 30}));
}

TEST(RenderThroughPipes, WavToStandardOutputIsWholeAndLeavesNothingBehind) {
    const auto result = render({"--in", "-", "--in-format", "raw", "--rate", "8000", "--out", "-", "--format", "wav"},
                               rawBytes(kInputs));
    ASSERT_EQ(result.code, 0) << result.err;
    ASSERT_GE(result.out.size(), 44u);
    EXPECT_EQ(result.out.substr(0, 4), "RIFF");
    // The RIFF size in the header must match the bytes actually received, less 8.
    EXPECT_EQ(readLittleEndian(result.out, 4, 4), result.out.size() - 8);
    // Back in through a pipe: the input column holds the first render's outputs, bit for bit.
    const auto again = render({"--in", "-", "--in-format", "wav", "--out", "-"}, result.out);
    ASSERT_EQ(again.code, 0) << again.err;
    expectSameBits(csvColumn(again.out, 2), kOutputs, "read back");
}

TEST(RenderThroughPipes, AStereoFileSaysWhichChannelItUsesAndANonAsciiNameIsFound) {
    clitest::ScratchFolder scratch;
    std::vector<float> stereo;
    // Channel 2 is all 99, so reading the wrong channel would change every output.
    for (const float sample : kInputs) stereo.insert(stereo.end(), {sample, 99.0f});
    // The file name holds a non-ASCII UTF-8 sequence, which the path must open as given.
    scratch.write("Eingang \xC3\xBC.wav", floatWav(2, 8000, stereo, kInputs.size()));
    const auto result = render({"--in", scratch.path("Eingang \xC3\xBC.wav"), "--out", scratch.path("out.raw")});
    ASSERT_EQ(result.code, 0) << result.err;
    // The note about the channel arrives on the error stream while the render still succeeds.
    EXPECT_NE(result.err.find("has 2 channels; using channel 1 (give --channel N for another)"), std::string::npos)
        << result.err;
    expectSameBits(rawSamples(scratch.read("out.raw")), kOutputs, "channel 1");
}

} // namespace
