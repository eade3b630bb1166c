// The rescaler's mapping through the host, bit for bit: bounds as constant audio buffers,
// Input announced as streaming, one block processed.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "HostTestSupport.h"
#include "host/runtime/ModuleInstance.h"

namespace {

using host::InstanceOptions;
using host::ModuleInstance;
using hosttest::bits;
using hosttest::fromBits;

enum Pin : int { kInput = 0, kLowIn = 1, kHighIn = 2, kLowOut = 3, kHighOut = 4, kOutput = 5 };

struct Bounds {
    float lowIn, highIn, lowOut, highOut;
};

enum class Expect {
    Exactly, // the output has the bits of `expected`
    Copy,    // the output has the bits of the input
    AnyNaN,
};

struct MappingCase {
    const char* name;
    Bounds bounds;
    float input;
    Expect expect;
    float expected;
};

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr Bounds kDefault{0.0f, 10.0f, -5.0f, 5.0f};
constexpr Bounds kExample1{0.0f, 10.0f, -3.6f, 15.0f};
constexpr Bounds kExample2{-7.5f, 12.0f, 4.3f, 8.5f};

const MappingCase kMappingCases[] = {
    // Defaults: 100 * 0.1f * 0.1f is not 1, so the ends miss by a step.
    {"DefaultQuarter", kDefault, 2.5f, Expect::Exactly, -2.5f},
    {"DefaultMiddleIsNotZero", kDefault, 5.0f, Expect::Exactly, 1.49011612e-07f},
    {"DefaultTop", kDefault, 10.0f, Expect::Exactly, 5.00000048f},
    {"DefaultAboveClamps", kDefault, 12.0f, Expect::Exactly, 5.00000048f},
    {"DefaultBelowClamps", kDefault, -3.0f, Expect::Exactly, -5.0f},
    {"Example1Middle", kExample1, 5.0f, Expect::Exactly, 5.70000076f},
    {"Example1Bottom", kExample1, 0.0f, Expect::Exactly, -3.5999999f},
    {"Example1Top", kExample1, 10.0f, Expect::Exactly, 15.000001f},
    {"Example2Top", kExample2, 12.0f, Expect::Exactly, 8.5f},
    // Equal input bounds, or a NaN among them: a bit copy, whatever the output bounds.
    {"EqualBoundsCopy", {3.0f, 3.0f, -5.0f, 5.0f}, 7.25f, Expect::Copy, 0.0f},
    {"EqualBoundsCopyNaNPayload", {3.0f, 3.0f, kNaN, 5.0f}, fromBits(0x7FC12345), Expect::Copy, 0.0f},
    {"EqualBoundsCopySignallingNaN", {3.0f, 3.0f, -5.0f, 5.0f}, fromBits(0xFF800001), Expect::Copy, 0.0f},
    {"EqualBoundsCopyInfinity", {3.0f, 3.0f, -5.0f, 5.0f}, -kInf, Expect::Copy, 0.0f},
    {"EqualBoundsCopyMinusZero", {3.0f, 3.0f, -5.0f, 5.0f}, -0.0f, Expect::Copy, 0.0f},
    {"SignedZeroBoundsAreEqual", {0.0f, -0.0f, -5.0f, 5.0f}, 42.0f, Expect::Copy, 0.0f},
    {"NaNLowInCopies", {kNaN, 10.0f, -5.0f, 5.0f}, 3.0f, Expect::Copy, 0.0f},
    {"NaNHighInCopiesWithoutClamp", {0.0f, kNaN, -5.0f, 5.0f}, 20.0f, Expect::Copy, 0.0f},
    // Inverted input range: the lower bound is tested first, so only two outputs remain.
    {"InvertedInputBelowLow", {10.0f, 0.0f, -5.0f, 5.0f}, 3.0f, Expect::Exactly, -5.0f},
    {"InvertedInputAboveLow", {10.0f, 0.0f, -5.0f, 5.0f}, 12.0f, Expect::Exactly, 5.00000048f},
    {"InvertedInputAtLow", {10.0f, 0.0f, -5.0f, 5.0f}, 10.0f, Expect::Exactly, 5.00000048f},
    {"InvertedOutputBottom", {0.0f, 10.0f, 5.0f, -5.0f}, 0.0f, Expect::Exactly, 5.0f},
    {"InvertedOutputTop", {0.0f, 10.0f, 5.0f, -5.0f}, 10.0f, Expect::Exactly, -5.00000048f},
    // A zero Low out is not added, so a negative zero product stays negative.
    {"ZeroLowOutKeepsMinusZero", {0.0f, 10.0f, 0.0f, -10.0f}, 0.0f, Expect::Exactly, -0.0f},
    {"ZeroLowOutKeepsMinusZeroBelow", {0.0f, 10.0f, 0.0f, -10.0f}, -4.0f, Expect::Exactly, -0.0f},
    {"NaNInputTakesLowIn", kDefault, kNaN, Expect::Exactly, -5.0f},
    {"NaNInputZeroLowOutNegativeSpan", {0.0f, 10.0f, 0.0f, -10.0f}, kNaN, Expect::Exactly, -0.0f},
    {"NaNInputZeroLowOutPositiveSpan", {0.0f, 10.0f, 0.0f, 10.0f}, kNaN, Expect::Exactly, 0.0f},
    {"NaNLowOut", {0.0f, 10.0f, kNaN, 5.0f}, 5.0f, Expect::AnyNaN, 0.0f},
    {"NaNHighOut", {0.0f, 10.0f, -5.0f, kNaN}, 5.0f, Expect::AnyNaN, 0.0f},
    // An output span beyond the float range rounds to infinity.
    {"HugeSpanAboveLow", {0.0f, 10.0f, -3e38f, 3e38f}, 5.0f, Expect::Exactly, kInf},
    {"HugeSpanAtLow", {0.0f, 10.0f, -3e38f, 3e38f}, 0.0f, Expect::AnyNaN, 0.0f},
    {"HugeSpanBelowLow", {0.0f, 10.0f, -3e38f, 3e38f}, -1.0f, Expect::AnyNaN, 0.0f},
};

constexpr int kBlock = 4;

InstanceOptions smallBlock() {
    InstanceOptions options;
    options.blockSize = kBlock;
    return options;
}

void setBounds(ModuleInstance& instance, const Bounds& b) {
    instance.setAudioConstant(kLowIn, b.lowIn);
    instance.setAudioConstant(kHighIn, b.highIn);
    instance.setAudioConstant(kLowOut, b.lowOut);
    instance.setAudioConstant(kHighOut, b.highOut);
}

class RescalerMapping : public ::testing::TestWithParam<MappingCase> {};

TEST_P(RescalerMapping, IsBitExactAndNeverWritesTheInput) {
    const MappingCase& c = GetParam();
    ModuleInstance instance(hosttest::rescaler(), smallBlock());
    setBounds(instance, c.bounds);
    std::ranges::fill(instance.audioBuffer(kInput), c.input);
    instance.announce(kInput, kPlugStreaming);
    ASSERT_TRUE(instance.processBlock());
    for (int i = 0; i < kBlock; ++i) {
        SCOPED_TRACE(i);
        const float out = instance.audioBuffer(kOutput)[static_cast<std::size_t>(i)];
        switch (c.expect) {
        case Expect::Exactly: EXPECT_EQ(bits(out), bits(c.expected)) << out; break;
        case Expect::Copy: EXPECT_EQ(bits(out), bits(c.input)); break;
        case Expect::AnyNaN: EXPECT_TRUE(std::isnan(out)) << out; break;
        }
        // The module clamps into a local value: the host's Input buffer stays as the host wrote it.
        EXPECT_EQ(bits(instance.audioBuffer(kInput)[static_cast<std::size_t>(i)]), bits(c.input));
    }
}

INSTANTIATE_TEST_SUITE_P(Host, RescalerMapping, ::testing::ValuesIn(kMappingCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RescalerBlock, ReadsTheBoundsAtTheBlocksFirstPosition) {
    ModuleInstance instance(hosttest::rescaler(), smallBlock());
    // Position 0 holds the default range, position 1 on a different one.
    const float lowIn[kBlock] = {0.0f, 5.0f, 5.0f, 5.0f};
    const float highIn[kBlock] = {10.0f, 6.0f, 6.0f, 6.0f};
    const float lowOut[kBlock] = {-5.0f, 0.0f, 0.0f, 0.0f};
    const float highOut[kBlock] = {5.0f, 1.0f, 1.0f, 1.0f};
    std::ranges::copy(lowIn, instance.audioBuffer(kLowIn).begin());
    std::ranges::copy(highIn, instance.audioBuffer(kHighIn).begin());
    std::ranges::copy(lowOut, instance.audioBuffer(kLowOut).begin());
    std::ranges::copy(highOut, instance.audioBuffer(kHighOut).begin());
    std::ranges::fill(instance.audioBuffer(kInput), 2.5f);
    instance.announce(kInput, kPlugStreaming);

    instance.processBlock();
    for (float out : instance.audioBuffer(kOutput)) EXPECT_EQ(bits(out), bits(-2.5f));

    // From position 1 the block sees [5, 6] -> [0, 1]: 2.5 clamps to 5 and maps to +0.
    std::ranges::fill(instance.audioBuffer(kOutput), 99.0f);
    instance.process(1, 3);
    const auto out = instance.audioBuffer(kOutput);
    EXPECT_EQ(bits(out[0]), bits(99.0f)); // outside the processed samples
    for (std::size_t i = 1; i < out.size(); ++i) EXPECT_EQ(bits(out[i]), bits(0.0f));
}

TEST(RescalerBlock, MapsARampInOneBlockAsSampleBySample) {
    // The same ramp in one block and one sample per call gives the same bits.
    constexpr int kRamp = 17;
    InstanceOptions options;
    options.blockSize = kRamp;
    ModuleInstance whole(hosttest::rescaler(), options);
    ModuleInstance single(hosttest::rescaler(), options);
    for (ModuleInstance* instance : {&whole, &single}) {
        setBounds(*instance, kExample2);
        auto input = instance->audioBuffer(kInput);
        for (int i = 0; i < kRamp; ++i) input[static_cast<std::size_t>(i)] = -9.0f + 1.375f * static_cast<float>(i);
        instance->announce(kInput, kPlugStreaming);
    }
    whole.processBlock();
    for (int i = 0; i < kRamp; ++i) single.process(i, 1);
    for (int i = 0; i < kRamp; ++i) {
        EXPECT_EQ(bits(whole.audioBuffer(kOutput)[static_cast<std::size_t>(i)]),
                  bits(single.audioBuffer(kOutput)[static_cast<std::size_t>(i)]))
            << i;
    }
}

} // namespace
