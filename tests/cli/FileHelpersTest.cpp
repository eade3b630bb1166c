// The pieces under render: files that appear whole or not at all, the sample file formats,
// the generated signals, and the progress bar.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "CliTestSupport.h"
#include "host/modhost/AtomicFile.h"
#include "host/loader/HostError.h"
#include "host/modhost/ProgressBar.h"
#include "host/modhost/SampleFileReader.h"
#include "host/modhost/SampleFileWriter.h"
#include "host/modhost/SignalGenerator.h"

namespace {

using clitest::bits;

// Without commit, leaving the scope discards the new text and removes the temporary file. Only
// commit replaces the target, and neither path leaves a second file beside it.
TEST(AtomicFile, AppearsOnlyOnCommit) {
    clitest::ScratchFolder scratch;
    scratch.write("out.txt", "old");
    {
        host::AtomicFile file(scratch.path("out.txt"));
        file.stream() << "new";
        EXPECT_EQ(scratch.read("out.txt"), "old"); // the target is untouched while writing
        EXPECT_EQ(scratch.names().size(), 2u);     // beside it, the temporary file
    }
    EXPECT_EQ(scratch.read("out.txt"), "old");
    EXPECT_EQ(scratch.names(), std::vector<std::string>{"out.txt"});
    {
        host::AtomicFile file(scratch.path("out.txt"));
        file.stream() << "new";
        file.commit();
    }
    EXPECT_EQ(scratch.read("out.txt"), "new");
    EXPECT_EQ(scratch.names(), std::vector<std::string>{"out.txt"});
}

TEST(AtomicFile, TakesNamesOutsideAscii) {
    clitest::ScratchFolder scratch;
    host::AtomicFile file(scratch.path("Ausgabe \xC3\xBC.csv")); // "Ausgabe ü.csv"
    file.stream() << "x";
    file.commit();
    EXPECT_EQ(scratch.read("Ausgabe \xC3\xBC.csv"), "x");
}

#ifndef _WIN32
namespace fs = std::filesystem;

// What the output's name stands for before the write, and what must hold after it: the output
// lands where the name leads, and the name keeps being what it was.
struct OutputTarget {
    const char* label;
    // prepare sets the scratch folder up before the write, and verify checks it afterwards. Both
    // are filled with capture-free lambdas, which convert to these function pointers.
    void (*prepare)(const clitest::ScratchFolder&);
    void (*verify)(const clitest::ScratchFolder&);
};

// Turns a name inside the scratch folder into a filesystem path for the std::filesystem calls.
fs::path at(const clitest::ScratchFolder& scratch, const char* name) { return clitest::pathFromUtf8(scratch.path(name)); }

const OutputTarget kOutputTargets[] = {
    {"NewFile", [](const clitest::ScratchFolder&) {},
     [](const clitest::ScratchFolder& scratch) {
         EXPECT_EQ(scratch.read("out"), "new");
         EXPECT_EQ(scratch.names(), std::vector<std::string>{"out"});
     }},
    {"ReplacedFileKeepsItsMode",
     [](const clitest::ScratchFolder& scratch) {
         scratch.write("out", "old");
         // Owner read-write plus group read, so a replacement file that got a default mode would
         // fail the check in verify.
         fs::permissions(at(scratch, "out"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
     },
     [](const clitest::ScratchFolder& scratch) {
         EXPECT_EQ(scratch.read("out"), "new");
         EXPECT_EQ(fs::status(at(scratch, "out")).permissions(),
                   fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
     }},
    {"LinkIsWrittenThrough",
     [](const clitest::ScratchFolder& scratch) {
         fs::create_directory(at(scratch, "elsewhere"));
         scratch.write("elsewhere/real", "old");
         // A relative link target is resolved from the link's own folder, so out leads to
         // elsewhere/real.
         fs::create_symlink("elsewhere/real", at(scratch, "out"));
     },
     [](const clitest::ScratchFolder& scratch) {
         EXPECT_TRUE(fs::is_symlink(at(scratch, "out")));
         EXPECT_EQ(scratch.read("elsewhere/real"), "new");
         EXPECT_EQ(scratch.names(), (std::vector<std::string>{"elsewhere", "out"}));
         // Only real remains in elsewhere, so no temporary file was left beside the link's target
         // either.
         EXPECT_EQ(std::distance(fs::directory_iterator(at(scratch, "elsewhere")), fs::directory_iterator()), 1);
     }},
    {"LinkToNothingMakesItsFile",
     [](const clitest::ScratchFolder& scratch) { fs::create_symlink("made", at(scratch, "out")); },
     [](const clitest::ScratchFolder& scratch) {
         EXPECT_TRUE(fs::is_symlink(at(scratch, "out")));
         EXPECT_EQ(scratch.read("made"), "new");
         EXPECT_EQ(scratch.names(), (std::vector<std::string>{"made", "out"}));
     }},
    {"LinkToALink",
     [](const clitest::ScratchFolder& scratch) {
         scratch.write("real", "old");
         fs::create_symlink("real", at(scratch, "middle"));
         // out names middle by absolute path, and middle names real, so the write has to follow
         // two links.
         fs::create_symlink(at(scratch, "middle"), at(scratch, "out"));
     },
     [](const clitest::ScratchFolder& scratch) {
         EXPECT_TRUE(fs::is_symlink(at(scratch, "out")));
         EXPECT_TRUE(fs::is_symlink(at(scratch, "middle")));
         EXPECT_EQ(scratch.read("real"), "new");
         EXPECT_EQ(scratch.names(), (std::vector<std::string>{"middle", "out", "real"}));
     }},
};

class OutputTargets : public ::testing::TestWithParam<OutputTarget> {};

TEST_P(OutputTargets, AreWrittenAsTheShellWouldWithoutLeavingATemporaryFile) {
    const clitest::ScratchFolder scratch;
    // Each case gets its own fresh folder, so no case sees another's files.
    GetParam().prepare(scratch);
    {
        host::AtomicFile file(scratch.path("out"));
        file.stream() << "new";
        file.commit();
    }
    GetParam().verify(scratch);
}

INSTANTIATE_TEST_SUITE_P(AtomicFile, OutputTargets, ::testing::ValuesIn(kOutputTargets),
                         [](const auto& info) { return std::string(info.param.label); });

// A pipe gets the output and stays a pipe; a device (as root, /dev/null) stays a device.
TEST(AtomicFile, WritesIntoAPipeOrADeviceInsteadOfReplacingIt) {
    const clitest::ScratchFolder scratch;
    // Opening a pipe for writing waits until a reader opens it, so the reader thread starts first
    // and reads until the writing side closes.
    ASSERT_EQ(::mkfifo(scratch.path("pipe").c_str(), 0600), 0);
    std::string received;
    std::thread reader([&] {
        std::ifstream in(at(scratch, "pipe"), std::ios::binary);
        received.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    });
    {
        host::AtomicFile file(scratch.path("pipe"));
        file.stream() << "through the pipe";
        file.commit();
    }
    // Joined only after the AtomicFile's scope ends, because the reader sees end of file only once
    // the writer has closed the pipe.
    reader.join();
    EXPECT_EQ(received, "through the pipe");
    EXPECT_TRUE(fs::is_fifo(at(scratch, "pipe")));
    EXPECT_EQ(scratch.names(), std::vector<std::string>{"pipe"});

    // Writing /dev/null must not replace it; afterwards it is still a character device.
    host::AtomicFile device("/dev/null");
    device.stream() << "gone";
    device.commit();
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

#endif

TEST(AtomicFile, RefusesAReadOnlyFileAndLeavesItAlone) {
    namespace fs = std::filesystem;
    const clitest::ScratchFolder scratch;
    scratch.write("kept", "old");
    const fs::path kept = clitest::pathFromUtf8(scratch.path("kept"));
    // Clearing every write bit makes the file read-only, and the constructor must throw before
    // anything is created.
    fs::permissions(kept, fs::perms::owner_read | fs::perms::group_read);
    try {
        host::AtomicFile file(scratch.path("kept"));
        ADD_FAILURE() << "a read-only file was taken";
    } catch (const host::HostError& error) {
        EXPECT_NE(std::string(error.what()).find("kept': the file is read-only; make it writable or give another"),
                  std::string::npos)
            << error.what();
    }
    // The old content and the single name show that nothing was written or left behind.
    EXPECT_EQ(scratch.read("kept"), "old");
    EXPECT_EQ(scratch.names(), std::vector<std::string>{"kept"});
    fs::permissions(kept, fs::perms::owner_all); // Windows removes no read-only file
}

TEST(AtomicFile, NamesOfStandardOutput) {
    EXPECT_TRUE(host::namesStandardOutput("-"));
#ifndef _WIN32
    // The POSIX names that lead to descriptor 1 count as standard output, as does "-".
    for (const char* name : {"/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"}) {
        EXPECT_TRUE(host::namesStandardOutput(name)) << name;
    }
#endif
    // "./-" is a file named -, "--" and "stdout" are plain names, and /dev/stderr is a different
    // stream, so none of them is standard output.
    for (const char* name : {"", "--", "./-", "/dev/stderr", "stdout"}) EXPECT_FALSE(host::namesStandardOutput(name)) << name;
}

// UTF-8 names reach the file system whole on both builds, and come back as they went.
TEST(FilePath, Utf8NamesRoundTripAndJoin) {
    namespace fs = std::filesystem;
    clitest::ScratchFolder scratch;
    // A file name with bytes outside ASCII, used to check that names pass through the path
    // conversions unchanged.
    const std::string name = "Eingang \xC3\xBC \xE2\x9C\x93 \xF0\x9F\x8E\xB5.csv";
    scratch.write(name, "1\n");
    const std::string joined = host::joinPath(scratch.root(), name);
    // The joined path must name the file and must survive the trip to a filesystem path and back
    // byte for byte, as must its last part alone.
    EXPECT_TRUE(fs::is_regular_file(host::pathFromUtf8(joined))) << joined;
    EXPECT_EQ(host::utf8FromPath(host::pathFromUtf8(joined)), joined);
    EXPECT_EQ(host::utf8FromPath(host::pathFromUtf8(joined).filename()), name);
    const std::string separator(1, static_cast<char>(fs::path::preferred_separator));
    // An empty folder adds nothing, and a folder ending in a slash gets no second separator;
    // otherwise the platform's preferred separator joins the parts.
    EXPECT_EQ(host::joinPath("", "a"), "a");
    EXPECT_EQ(host::joinPath("dir/", "a"), "dir/a");
    EXPECT_EQ(host::joinPath("dir", "a"), "dir" + separator + "a");
}

TEST(SampleFiles, CsvAndRawKeepEveryBit) {
    clitest::ScratchFolder scratch;
    // The samples include negative zero, the smallest subnormal, the largest finite float and
    // infinity. Comparing bits makes -0.0 differ from 0.0, which == would treat as equal.
    const std::vector<float> samples = {0.1f, -0.0f, 1e-45f, 3.4028235e38f, -2.5f, INFINITY};
    for (const auto format : {host::SampleFileFormat::Csv, host::SampleFileFormat::Raw}) {
        const std::string name = format == host::SampleFileFormat::Csv ? "s.csv" : "s.raw";
        {
            host::AtomicFile file(scratch.path(name));
            // Each format goes through an AtomicFile, is committed, then read back and compared
            // bit for bit.
            const auto writer = host::makeSampleWriter(format, file.stream(), 44100.0, name);
            writer->write(0, samples, samples);
            writer->finish();
            file.commit();
        }
        const host::LoadedSamples loaded = host::readSampleFile(scratch.path(name), format, 1);
        ASSERT_EQ(loaded.samples.size(), samples.size()) << name;
        for (std::size_t i = 0; i < samples.size(); ++i) EXPECT_EQ(bits(loaded.samples[i]), bits(samples[i])) << name;
        // Neither CSV nor raw files give back a sample rate.
        EXPECT_FALSE(loaded.sampleRate.has_value());
    }
}

TEST(SampleFiles, CsvTakesTheLastColumnAndSkipsHeaderAndComments) {
    clitest::ScratchFolder scratch;
    // A header line, a '#' comment, a blank line and mixed CRLF and LF endings. Only the last
    // column of each data row is kept, giving 1.5 and -2.
    scratch.write("in.csv", "time,level\r\n# note\n0,1.5\r\n\n1,-2\n");
    const host::LoadedSamples loaded = host::readSampleFile(scratch.path("in.csv"), host::SampleFileFormat::Csv, 1);
    EXPECT_EQ(loaded.samples, (std::vector<float>{1.5f, -2.0f}));
}

TEST(SampleFiles, FormatFollowsTheName) {
    // Endings match without regard to case, and only the file name's own ending counts, so dir.wav
    // in the folder part does not make a Sound file. A name with no ending is refused.
    EXPECT_EQ(host::formatForOutput("a.CSV"), host::SampleFileFormat::Csv);
    EXPECT_EQ(host::formatForOutput("dir.wav/a.f32"), host::SampleFileFormat::Raw);
    EXPECT_EQ(host::formatForOutput("a.wave"), host::SampleFileFormat::Sound);
    EXPECT_THROW(host::formatForOutput("a"), host::HostError);
    // Other endings are libsndfile's to recognise.
    EXPECT_EQ(host::formatForInput("take.aiff"), host::SampleFileFormat::Sound);
}

// --- signals ------------------------------------------------------------------------------

host::SignalGenerator signal(host::SignalShape shape, float low, float high, std::int64_t length,
                             std::uint64_t seed = 1) {
    // 1000 Hz at 8000 samples per second gives eight samples per period in every shape test.
    host::SignalSettings settings;
    settings.shape = shape;
    settings.low = low;
    settings.high = high;
    settings.frequency = 1000.0;
    settings.seed = seed;
    return host::SignalGenerator(settings, 8000.0, length);
}

TEST(SignalGenerator, RampRunsFromLowToHighExactly) {
    const auto ramp = signal(host::SignalShape::Ramp, -3.0f, 13.0f, 9);
    std::vector<float> samples(9);
    ramp.fill(0, samples);
    // Nine samples from -3 to 13 take eight steps of (13 - -3) / 8 = 2, and both ends are hit
    // exactly.
    EXPECT_EQ(samples, (std::vector<float>{-3, -1, 1, 3, 5, 7, 9, 11, 13}));
}

TEST(SignalGenerator, PeriodicShapesRepeatAtTheFrequency) {
    // 1000 Hz at 8000 Hz: eight samples per period.
    const auto square = signal(host::SignalShape::Square, -1.0f, 1.0f, 64);
    const auto saw = signal(host::SignalShape::Saw, 0.0f, 8.0f, 64);
    const auto sine = signal(host::SignalShape::Sine, -1.0f, 1.0f, 64);
    // i stops at 55 so that i + 8 stays below the length of 64, because past the end every signal
    // is silent.
    for (std::int64_t i = 0; i < 56; ++i) {
        EXPECT_EQ(square.at(i), square.at(i + 8));
        // The saw climbs from 0 by (8 - 0) / 8 = 1 per sample and falls back before reaching 8.
        EXPECT_EQ(saw.at(i + 8), static_cast<float>(i % 8));
        EXPECT_NEAR(sine.at(i), sine.at(i + 8), 1e-6);
    }
    // The square starts high and turns low after half a period, at sample 4.
    EXPECT_EQ(square.at(0), 1.0f);
    EXPECT_EQ(square.at(4), -1.0f);
    EXPECT_NEAR(sine.at(2), 1.0f, 1e-6); // a quarter period in
}

TEST(SignalGenerator, StepNoiseAndSilence) {
    const auto step = signal(host::SignalShape::Step, 2.0f, 4.0f, 10);
    // The step is low through sample 4 and high from sample 5 of 10.
    EXPECT_EQ(step.at(4), 2.0f);
    EXPECT_EQ(step.at(5), 4.0f);
    // The same seed must give the same bits, and a different seed must differ in nearly every
    // sample. Values stay within low and high, with a mean near their middle, 0.
    const auto noise = signal(host::SignalShape::Noise, -1.0f, 1.0f, 1000);
    const auto same = signal(host::SignalShape::Noise, -1.0f, 1.0f, 1000);
    const auto other = signal(host::SignalShape::Noise, -1.0f, 1.0f, 1000, 2);
    double sum = 0.0;
    int differ = 0;
    for (std::int64_t i = 0; i < 1000; ++i) {
        ASSERT_GE(noise.at(i), -1.0f);
        ASSERT_LE(noise.at(i), 1.0f);
        ASSERT_EQ(bits(noise.at(i)), bits(same.at(i)));
        if (noise.at(i) != other.at(i)) ++differ;
        sum += noise.at(i);
    }
    EXPECT_NEAR(sum / 1000.0, 0.0, 0.1);
    EXPECT_GT(differ, 990);
    // The buffer is filled with 9 first, so the silence must overwrite every sample.
    std::vector<float> samples(4, 9.0f);
    signal(host::SignalShape::Silence, 1.0f, 2.0f, 10).fill(0, samples);
    EXPECT_EQ(samples, std::vector<float>(4, 0.0f));
    // Past the end every signal is silent.
    signal(host::SignalShape::Step, 1.0f, 2.0f, 10).fill(8, samples);
    EXPECT_EQ(samples, (std::vector<float>{2.0f, 2.0f, 0.0f, 0.0f}));
}

// Three bars. One that finishes before kDelay prints nothing. One updated after kDelay draws
// itself and blanks its line when destroyed. One built with false prints nothing at all.
TEST(ProgressBar, ShowsOnlyForJobsThatTakeAWhileAndClearsItsLine) {
    std::istringstream in;
    std::ostringstream out;
    std::ostringstream err;
    const host::CommandIo io(in, out, err);
    {
        host::ProgressBar quick(io.err, true, 100, "rendering");
        quick.update(100);
    }
    EXPECT_EQ(err.str(), "");
    {
        host::ProgressBar slow(io.err, true, 100, "rendering");
        // Waiting 50 ms past kDelay makes the next update the one that shows the bar.
        std::this_thread::sleep_for(host::ProgressBar::kDelay + std::chrono::milliseconds(50));
        slow.update(50);
        EXPECT_TRUE(slow.shown());
        // At 50 of 100, the 30-character bar has 15 '#' and 15 '.', drawn after a CR so that it
        // redraws in place.
        EXPECT_NE(err.str().find("\rrendering [###############...............] 50%"), std::string::npos) << err.str();
    }
    EXPECT_EQ(err.str().back(), '\r'); // the line is blanked again
    std::ostringstream none;
    const host::CommandIo quiet(in, out, none);
    {
        // The false argument turns the bar off, so nothing reaches the stream even after kDelay.
        host::ProgressBar off(quiet.err, false, 100, "rendering");
        std::this_thread::sleep_for(host::ProgressBar::kDelay + std::chrono::milliseconds(50));
        off.update(50);
    }
    EXPECT_EQ(none.str(), "");
}

} // namespace
