// The pieces of the environment checks: the stack-shifting call, the floating-point
// environment read, set and described, and the two checks' verdicts where they do not apply
// or name a fault.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "ValidateRun.h"
#include "host/validate/FloatEnvironment.h"
#include "host/validate/ShiftedStackCall.h"
#include "framework/ModuleAbi.h"

namespace validatetest {
namespace {
// A fixed seed keeps each validate run reproducible across test runs.
constexpr char kSeed[] = "20240611";

// Where its first argument lies, modulo 16, times 100, plus its arguments as two digits.
extern "C" std::uintptr_t MODULE_ABI reportArguments(std::uintptr_t first, std::uintptr_t second) {
    // The address of the first argument shows where the caller left the stack.
    auto where = reinterpret_cast<std::uintptr_t>(&first);
    asm volatile("" : "+r"(where)); // the compiler may not assume the alignment it was promised
    // Example: words {3, 4} with a shift of 4 leave the argument at 12 modulo 16, so the answer is
    // 12 * 100 + 3 * 10 + 4 = 1234.
    return (where % 16) * 100 + first * 10 + second;
}

class ShiftedStackCall : public testing::TestWithParam<int> {};

TEST_P(ShiftedStackCall, PassesTheArgumentsBelowAShiftedBoundary) {
    if (!host::stackShiftAvailable()) GTEST_SKIP() << "the ABI fixes the stack's alignment here";
    const int shift = GetParam();
    const std::uintptr_t words[] = {3, 4};
    const std::uintptr_t answer =
        host::callWithStackShift(reinterpret_cast<void*>(&reportArguments), words, 2, shift);
    EXPECT_EQ(answer % 100, 34u);
    EXPECT_EQ(answer / 100, static_cast<std::uintptr_t>((16 - shift) % 16));
}

// A shift of 0 covers the unshifted call, for which the expected remainder is 0.
INSTANTIATE_TEST_SUITE_P(Shifts, ShiftedStackCall, testing::Values(0, 4, 8, 12));

TEST(FloatEnvironment, IsSetAndReadBackAndItsChangesNamed) {
    if (!host::floatEnvironmentAvailable()) GTEST_SKIP() << "no SSE or x87 here";
    const host::FloatEnvironmentRestorer restorer;
    const host::FloatEnvironment standard = host::platformDefaultEnvironment();
    const host::FloatEnvironment audio = host::audioHostEnvironment();
    host::setFloatEnvironment(audio);
    EXPECT_EQ(host::currentFloatEnvironment(), audio);
    host::setFloatEnvironment(standard);
    EXPECT_EQ(host::currentFloatEnvironment(), standard);

    const std::string change = host::describeEnvironmentChange(standard, audio);
    EXPECT_NE(change.find("flush-to-zero on"), std::string::npos) << change;
    EXPECT_NE(change.find("denormals-are-zero on"), std::string::npos) << change;
    EXPECT_EQ(host::describeEnvironmentChange(audio, audio), "");

    host::FloatEnvironment roundingDown = standard;
    // In MXCSR the rounding control is bits 13 and 14; 0x2000 sets only bit 13, which rounds
    // toward negative infinity.
    roundingDown.mxcsr |= 0x2000u;
    EXPECT_NE(host::describeEnvironmentChange(standard, roundingDown).find("rounding down"), std::string::npos);
}

// What a library may do while it is loaded: put back a default, but set nothing else.
TEST(FloatEnvironment, LoadingMayChangeOnlyToTheDefaults) {
    const host::FloatEnvironment standard = host::platformDefaultEnvironment();
    const host::FloatEnvironment audio = host::audioHostEnvironment();
    host::FloatEnvironment towardZero = standard;
    // Setting both rounding bits (0x6000) selects rounding toward zero, which is not a default.
    towardZero.mxcsr |= 0x6000u;
    // Keeps the audio SSE settings but puts the x87 control back to the default, which counts as a
    // change only to a default.
    host::FloatEnvironment x87Only = audio;
    x87Only.x87Control = standard.x87Control;
    EXPECT_TRUE(host::changesOnlyToDefaults(audio, audio));
    EXPECT_TRUE(host::changesOnlyToDefaults(audio, standard));
    EXPECT_TRUE(host::changesOnlyToDefaults(audio, x87Only));
    // Going from the defaults to the audio settings turns flush-to-zero and denormals-are-zero on,
    // which is not a default.
    EXPECT_FALSE(host::changesOnlyToDefaults(standard, audio));
    EXPECT_FALSE(host::changesOnlyToDefaults(standard, towardZero));
}

// Runs validate for just the named check with JSON output; no report, an empty one or no check of
// that name all give nullopt.
std::optional<ReportedCheck> checkOf(const std::string& library, const std::string& name) {
    const ValidateRun run = runValidate({library, "--json", "--seed", kSeed, "--only", name});
    const std::optional<Report> report = readReport(run.output);
    if (!report || report->checks.empty()) return std::nullopt;
    for (const ReportedCheck& check : report->checks) {
        if (check.name == name) return check;
    }
    return std::nullopt;
}

TEST(EnvironmentChecks, FloatStateNamesTheCallAndTheBits) {
    // The fixture is expected to fail this check, and the detail must name both the call that left
    // the state changed and the bit that changed.
    const std::optional<ReportedCheck> check = checkOf(FIXTURE_FLUSH_TO_ZERO_LEAK_LIBRARY, "environment.float-state");
    ASSERT_TRUE(check);
    EXPECT_EQ(check->verdict, "FAIL");
    EXPECT_NE(check->detail.find("the process function for samples"), std::string::npos) << check->detail;
    EXPECT_NE(check->detail.find("flush-to-zero on"), std::string::npos) << check->detail;
}

TEST(EnvironmentChecks, StackAlignmentAppliesOnlyTo32BitWindows) {
    const std::optional<ReportedCheck> check = checkOf(FIXTURE_PLAIN_GAIN_LIBRARY, "environment.stack-alignment");
    ASSERT_TRUE(check);
#if defined(_WIN32) && !defined(_WIN64)
    EXPECT_EQ(check->verdict, "PASS") << check->detail;
#else
    EXPECT_EQ(check->verdict, "SKIP");
    EXPECT_NE(check->detail.find("does not apply"), std::string::npos) << check->detail;
#endif
}

} // namespace
} // namespace validatetest
