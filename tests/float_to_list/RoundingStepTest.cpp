// The conversion under every rounding mode: nearest-even, and one fixed answer for anything
// that does not fit 32 bits, on every build.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "float_to_list/RoundingStep.h"

namespace {

constexpr std::int32_t kIndefinite = std::numeric_limits<std::int32_t>::min();

struct StepCase {
    float x;
    double offset;
    std::int32_t expected;
};

const StepCase kStepCases[] = {
    // halves go to the even neighbour
    {2.5f, 0.0, 2},
    {3.5f, 0.0, 4},
    {-2.5f, 0.0, -2},
    {-3.5f, 0.0, -4},
    {0.5f, 0.0, 0},
    // the subtraction is carried out in double: 1 - (0.5 - 1.5 * 2^-24) is no half
    {1.0f, kTruncateOffset, 1},
    {0x1.8p-24f, kTruncateOffset, 0},
    // the largest floats below 2^31 still fit
    {2147483520.0f, kTruncateOffset, 2147483520},
    {-2147483648.0f, kRoundUpOffset, kIndefinite}, // -2^31 itself, in range
    // out of range or not a number: integer-indefinite
    {2147483648.0f, kTruncateOffset, kIndefinite},
    {3.0e9f, kRoundOffOffset, kIndefinite},
    {-3.0e9f, kRoundUpOffset, kIndefinite},
    {std::numeric_limits<float>::infinity(), kTruncateOffset, kIndefinite},
    {-std::numeric_limits<float>::infinity(), kTruncateOffset, kIndefinite},
    {std::numeric_limits<float>::quiet_NaN(), kRoundOffOffset, kIndefinite},
};

void PrintTo(const StepCase& c, std::ostream* os) { *os << "x " << c.x << ", offset " << c.offset; }

class RoundingStepConversion : public ::testing::TestWithParam<StepCase> {};

TEST_P(RoundingStepConversion, RoundsToNearestEven) {
    const StepCase& c = GetParam();
    EXPECT_EQ(roundStep(c.x, c.offset), c.expected) << "x " << c.x << ", offset " << c.offset;
}

INSTANTIATE_TEST_SUITE_P(Values, RoundingStepConversion, ::testing::ValuesIn(kStepCases));

TEST(RoundingStepOffsets, FollowTheRoundingModePin) {
    EXPECT_EQ(std::bit_cast<std::uint64_t>(roundingOffsetFor(0)), 0x3FDFFFFFA0000000ull);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(roundingOffsetFor(1)), 0xBE78000000000000ull);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(roundingOffsetFor(2)), 0xBFDFFFFFE0000000ull);
    // any other value truncates
    for (int mode : {-1, 3, 255, 65535})
        EXPECT_EQ(std::bit_cast<std::uint64_t>(roundingOffsetFor(mode)), 0x3FDFFFFFA0000000ull)
            << "mode " << mode;
}

} // namespace
