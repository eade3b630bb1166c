// The state checks on the fixtures that lean on each other: a failure names the object and
// the first differing sample, and a module whose bits differ from run to run is reported by
// the determinism check alone, the other two naming it as the reason they could not run.
#include <gtest/gtest.h>

#include <string>

#include "ValidateRun.h"

namespace validatetest {
namespace {
constexpr char kSeed[] = "7";

struct StateCase {
    const char* label;
    const char* library;
    const char* check;
    const char* verdict;
    const char* blockedBy; // empty: none
    const char* detailStart;
};

const StateCase kCases[] = {
    {"SettingsInAStatic", FIXTURE_STATIC_SETTINGS_LIBRARY, "state.independence", "FAIL", "", "object "},
    {"ScratchSharedByThreads", FIXTURE_SHARED_SCRATCH_LIBRARY, "state.threads", "FAIL", "", "object "},
    {"UnsteadyBits", FIXTURE_UNSTEADY_BITS_LIBRARY, "state.determinism", "FAIL", "", "run "},
    {"UnsteadyBitsInTurn", FIXTURE_UNSTEADY_BITS_LIBRARY, "state.independence", "SKIP", "state.determinism",
     "needs "},
    {"UnsteadyBitsOnThreads", FIXTURE_UNSTEADY_BITS_LIBRARY, "state.threads", "SKIP", "state.determinism",
     "needs "},
};

class StateCheck : public testing::TestWithParam<StateCase> {};

TEST_P(StateCheck, NamesWhatDiffers) {
    const StateCase& expected = GetParam();
    const std::optional<Report> report =
        readReport(runValidate({expected.library, "--json", "--seed", kSeed, "--only", expected.check}).output);
    ASSERT_TRUE(report);
    ASSERT_EQ(report->checks.size(), 1u);
    const ReportedCheck& check = report->checks.front();
    EXPECT_EQ(check.verdict, expected.verdict) << check.detail;
    EXPECT_EQ(check.blockedBy, expected.blockedBy);
    EXPECT_EQ(check.detail.rfind(expected.detailStart, 0), 0u) << check.detail;
    if (check.verdict == "FAIL") {
        EXPECT_NE(check.detail.find(" sample "), std::string::npos) << check.detail;
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, StateCheck, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<StateCase>& info) {
                             return std::string(info.param.label);
                         });

} // namespace
} // namespace validatetest
