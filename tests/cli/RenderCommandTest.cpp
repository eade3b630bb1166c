// `modhost render`: the rescaler's documented values through files of each format, the block
// boundary at which bound changes and block-size changes take effect, control-rate rendering
// of the float-to-list module, and how outputs are written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "CliTestSupport.h"
#include "host/modhost/RenderCommand.h"
#include "host/modhost/SampleFileReader.h"

namespace {

using clitest::bits;
using clitest::rawBytes;
using clitest::rawSamples;
using clitest::csvColumn;
using clitest::run;

// These are zero-based columns of the CSV header "sample,seconds,input,output".
constexpr int kOutputColumn = 3; // sample, seconds, input, output
constexpr int kInputColumn = 2;

class RenderCommand : public ::testing::Test {
protected:
    // The arguments are taken by value, so the rescaler library is prepended to a copy and the
    // caller's vector is left unchanged.
    clitest::CommandResult render(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), RESCALER_LIBRARY);
        return run(&host::runRenderCommand, arguments);
    }
    clitest::ScratchFolder scratch;
};

// Inputs and outputs of the rescaler on its default range, as documented.
const std::vector<float> kInputs = {-3.0f, 2.5f, 5.0f, 10.0f, 12.0f};
// These are exact float results, compared bit for bit. With the default bounds (input 0 to 10,
// output -5 to 5), an input of 5 gives 1.49011612e-07 rather than 0. Both 10 and 12 give
// 5.00000048, and -3 gives -5, because inputs outside the range map to the nearest bound.
const std::vector<float> kOutputs = {-5.0f, -2.5f, 1.49011612e-07f, 5.00000048f, 5.00000048f};

TEST_F(RenderCommand, GivesTheDocumentedValuesThroughCsv) {
    // The header "value", the comment line and the CRLF line ending must all be accepted, leaving
    // exactly the 5 samples of kInputs.
    scratch.write("in.csv", "value\n-3\n2.5\n5\n# a comment\n10\r\n12\n");
    const auto result = render({"--in", scratch.path("in.csv"), "--out", scratch.path("out.csv")});
    ASSERT_EQ(result.code, 0) << result.err;
    const std::vector<float> inputs = csvColumn(scratch.read("out.csv"), kInputColumn);
    const std::vector<float> outputs = csvColumn(scratch.read("out.csv"), kOutputColumn);
    ASSERT_EQ(outputs.size(), kOutputs.size());
    for (std::size_t i = 0; i < kOutputs.size(); ++i) {
        // The input column is what went in, not what the module clamped it to.
        EXPECT_EQ(bits(inputs[i]), bits(kInputs[i])) << i;
        EXPECT_EQ(bits(outputs[i]), bits(kOutputs[i])) << i;
    }
    EXPECT_NE(result.out.find("wrote 5 samples to '"), std::string::npos) << result.out;
}

TEST_F(RenderCommand, GivesTheDocumentedValuesThroughRawFloats) {
    scratch.write("in.f32", rawBytes(kInputs));
    const auto result = render({"--in", scratch.path("in.f32"), "--out", scratch.path("out.raw")});
    ASSERT_EQ(result.code, 0) << result.err;
    const std::vector<float> outputs = rawSamples(scratch.read("out.raw"));
    ASSERT_EQ(outputs.size(), kOutputs.size());
    for (std::size_t i = 0; i < kOutputs.size(); ++i) EXPECT_EQ(bits(outputs[i]), bits(kOutputs[i])) << i;
}

TEST_F(RenderCommand, WritesFloatWavThatReadsBackBitForBit) {
    scratch.write("in.raw", rawBytes(kInputs));
    const auto result = render({"--in", scratch.path("in.raw"), "--out", scratch.path("out.wav"), "--rate", "48000"});
    ASSERT_EQ(result.code, 0) << result.err;
    const host::LoadedSamples loaded = host::readSampleFile(scratch.path("out.wav"), host::SampleFileFormat::Sound, 1);
    EXPECT_EQ(loaded.sampleRate, 48000.0);
    ASSERT_EQ(loaded.samples.size(), kOutputs.size());
    for (std::size_t i = 0; i < kOutputs.size(); ++i) EXPECT_EQ(bits(loaded.samples[i]), bits(kOutputs[i])) << i;
    // A WAV input brings its own sample rate.
    const auto again = render({"--in", scratch.path("out.wav"), "--out", "-"});
    ASSERT_EQ(again.code, 0) << again.err;
    // The second row's time is 1 / 48000 = 2.08333333e-05 s, which shows that the WAV's 48000 Hz
    // rate replaced the default rate.
    EXPECT_NE(again.out.find("\n1,2.08333333e-05,"), std::string::npos) << again.out; // 1 / 48000 s
}

// Index of the first sample whose output differs from sample 0's.
std::size_t firstChange(const std::vector<float>& outputs) {
    for (std::size_t i = 1; i < outputs.size(); ++i) {
        if (bits(outputs[i]) != bits(outputs[0])) return i;
    }
    return outputs.size();
}

struct BoundaryCase {
    const char* name;
    std::vector<std::string> arguments;
    std::size_t changesAt; // the rescaler reads its bounds at each block's first sample
};

class BlockBoundary : public RenderCommand, public ::testing::WithParamInterface<BoundaryCase> {};

TEST_P(BlockBoundary, BoundChangesTakeEffectAtTheNextBlock) {
    // The input is 48 samples of 5. Under the default High in of 10, 5 maps near 0; once High in
    // becomes 20, it maps to a different value, which makes the change visible.
    scratch.write("fives.raw", rawBytes(std::vector<float>(48, 5.0f)));
    std::vector<std::string> arguments = {"--in", scratch.path("fives.raw"), "--out", scratch.path("out.csv")};
    arguments.insert(arguments.end(), GetParam().arguments.begin(), GetParam().arguments.end());
    const auto result = render(arguments);
    ASSERT_EQ(result.code, 0) << result.err;
    const std::vector<float> outputs = csvColumn(scratch.read("out.csv"), kOutputColumn);
    ASSERT_EQ(outputs.size(), 48u);
    EXPECT_EQ(firstChange(outputs), GetParam().changesAt);
    // And from then on the new mapping holds.
    const std::size_t from = std::min<std::size_t>(GetParam().changesAt, outputs.size() - 1);
    for (std::size_t i = from; i < outputs.size(); ++i) EXPECT_EQ(bits(outputs[i]), bits(outputs[from])) << i;
}

// A change at sample 10 takes effect at the next block start: 16 with blocks of 16, 12 with blocks
// of 4. A change at 16 already lies on a boundary. A value set without "@" applies from sample 0,
// so no output differs from sample 0. At 1000 Hz, 0.013 s is sample 13, and the next boundary with
// blocks of 8 is 16. In the block-size case, the block size changes at 32; the bound change at 22
// lies inside the block 16 to 31, so it also waits for 32.
INSTANTIATE_TEST_SUITE_P(
    Render, BlockBoundary,
    ::testing::Values(
        BoundaryCase{"InsideABlock", {"--block", "16", "--set", "High in=20@10"}, 16},
        BoundaryCase{"SmallerBlocks", {"--block", "4", "--set", "High in=20@10"}, 12},
        BoundaryCase{"OnABoundary", {"--block", "16", "--set", "High in=20@16"}, 16},
        BoundaryCase{"FromTheStart", {"--block", "16", "--set", "High in=20"}, 48},
        // Blocks of 16 until the first boundary at or after sample 20 (32), then blocks of 4.
        BoundaryCase{"BlockSizeChangesAtTheNextBoundary", {"--block", "16", "--block", "4@20", "--set", "High in=20@22"}, 32},
        BoundaryCase{"TimeInSeconds", {"--block", "8", "--rate", "1000", "--set", "High in=20@0.013s"}, 16}),
    [](const auto& info) { return std::string(info.param.name); });

// 0.1 s at 44100 Hz is 4410 samples, which blocks of 441 split into 10 blocks. The ramp from -1 to
// 5 gives block k the input -1 + 0.6k, and "Choose by =Index" turns that input into an item index.
TEST_F(RenderCommand, RunsAFloatToListModuleAtControlRate) {
    const auto result = run(&host::runRenderCommand,
                            {FLOAT_TO_LIST_LIBRARY, "--signal", "ramp", "--range", "-1:5", "--seconds", "0.1",
                             "--list", "a=10,b=20,c=30", "--set", "Choose by =Index", "--block", "441", "--out", "-"});
    ASSERT_EQ(result.code, 0) << result.err;
    const std::vector<float> inputs = csvColumn(result.out, kInputColumn);
    const std::vector<float> outputs = csvColumn(result.out, kOutputColumn);
    ASSERT_EQ(outputs.size(), 4410u);
    for (std::size_t block = 0; block < 10; ++block) {
        const std::size_t first = block * 441;
        for (std::size_t i = first; i < first + 441; ++i) {
            // One float per block goes in, and the choice holds for the block.
            ASSERT_EQ(bits(inputs[i]), bits(inputs[first])) << i;
            ASSERT_EQ(bits(outputs[i]), bits(outputs[first])) << i;
        }
    }
    EXPECT_EQ(outputs.front(), 10.0f); // index -1: the first item
    EXPECT_EQ(outputs[441 * 3], 10.0f); // the ramp at 0.8 truncates to index 0
    EXPECT_EQ(outputs[441 * 4], 20.0f); // at 1.4 to index 1
    // The last block's input is 4.4, which truncates to index 4. That is past the three items, and
    // the test expects the last item, 30.
    EXPECT_EQ(outputs.back(), 30.0f);
}

TEST_F(RenderCommand, PrintsATableWithoutOut) {
    // 0.01 s gives 441 samples, and "--rows 3" prints rows 0, 220 and 440. The ramp reaches both
    // ends: sample 220 is at 220/44100 = 0.00498866 s with input -3 + 16·220/440 = 5, and sample
    // 440 has input 13, whose output is limited to 5.0000005.
    const auto result = render({"--signal", "ramp", "--range", "-3:13", "--seconds", "0.01", "--rows", "3"});
    ASSERT_EQ(result.code, 0) << result.err;
    EXPECT_NE(result.out.find("ramp from -3 to 13 into pin 0 \"Input\", pin 5 \"Output\" recorded; 441 samples"),
              std::string::npos)
        << result.out;
    const std::vector<std::string> rows = clitest::collapsedLines(result.out);
    EXPECT_NE(std::find(rows.begin(), rows.end(), "0 0 -3 -5"), rows.end()) << result.out;
    EXPECT_NE(std::find(rows.begin(), rows.end(), "220 0.00498866 5 1.4901161e-07"), rows.end()) << result.out;
    EXPECT_NE(std::find(rows.begin(), rows.end(), "440 0.00997732 13 5.0000005"), rows.end()) << result.out;
    EXPECT_NE(result.out.find("output: lowest -5, highest 5.0000005\n"), std::string::npos) << result.out;
}

TEST_F(RenderCommand, GoesSilentAndStaticPastTheEndOfTheFile) {
    scratch.write("two.csv", "7\n7\n");
    // 0.0001 s at 44100 Hz is 4.41 samples, rounded to 4, while the file holds only 2. Samples
    // past the file's end get input 0, which maps to Low out -5.
    const auto result = render({"--in", scratch.path("two.csv"), "--seconds", "0.0001", "--out", "-"});
    ASSERT_EQ(result.code, 0) << result.err;
    const std::vector<float> inputs = csvColumn(result.out, kInputColumn);
    const std::vector<float> outputs = csvColumn(result.out, kOutputColumn);
    ASSERT_EQ(outputs.size(), 4u); // 0.0001 s at 44100 Hz, rounded
    EXPECT_EQ(inputs[1], 7.0f);
    EXPECT_EQ(inputs[2], 0.0f);
    EXPECT_EQ(outputs[3], -5.0f);
}

TEST_F(RenderCommand, ReplacesAnExistingFileOnlyWhenDone) {
    scratch.write("out.csv", "the old file\n");
    ASSERT_EQ(render({"--signal", "silence", "--seconds", "0.001", "--out", scratch.path("out.csv")}).code, 0);
    EXPECT_EQ(scratch.read("out.csv").rfind("sample,seconds,input,output\n", 0), 0u);
    // A render refused after the output was named leaves the old file as it was.
    scratch.write("out.csv", "the old file\n");
    // The command is refused because of "--set Low=1", after the output was named. The old file
    // must stay byte for byte, with no temporary file beside it.
    EXPECT_NE(render({"--signal", "silence", "--set", "Low=1", "--out", scratch.path("out.csv")}).code, 0);
    EXPECT_EQ(scratch.read("out.csv"), "the old file\n");
    EXPECT_EQ(scratch.names(), std::vector<std::string>{"out.csv"});
}

// The same seed must give identical CSV output, and a different seed different output.
TEST_F(RenderCommand, GeneratesTheSameNoiseForTheSameSeed) {
    const auto first = render({"--signal", "noise", "--seed", "9", "--seconds", "0.001", "--out", "-"});
    const auto second = render({"--signal", "noise", "--seed", "9", "--seconds", "0.001", "--out", "-"});
    const auto other = render({"--signal", "noise", "--seed", "10", "--seconds", "0.001", "--out", "-"});
    ASSERT_EQ(first.code, 0) << first.err;
    EXPECT_EQ(first.out, second.out);
    EXPECT_NE(first.out, other.out);
}

TEST(RenderHelp, SaysWhichFileFormatsThisBuildOffers) {
    const auto result = run(&host::runRenderCommand, {"--help"});
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(result.out.rfind("usage: modhost render LIBRARY", 0), 0u);
    // The help must name the mono 32-bit float format.
    EXPECT_NE(result.out.find("mono 32-bit float"), std::string::npos);
}

} // namespace
