// The state checks on the fixtures that lean on each other: a failure names the object and
// the first differing sample, and a module whose bits differ from run to run is reported by
// the determinism check alone, the other two naming it as the reason they could not run.
#include <gtest/gtest.h>

#include <regex>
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
    // The references are first objects of fresh loads: a gain latched by whichever object came
    // first in this process cannot make them agree.
    {"SettingsLatchedOnce", FIXTURE_LATCHED_SETTINGS_LIBRARY, "state.independence", "FAIL", "", "object 2 of 3 "},
    {"ScratchOnTheHeap", FIXTURE_HEAP_SCRATCH_LIBRARY, "state.threads", "FAIL", "", "object "},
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

// state.statics names the call, the section and the offset of the first write into the library's
// own data: a static scratch buffer written by process calls, a static setting (and the object
// that claims it, whichever the compiler lays out first) by events.
struct StaticsCase {
    const char* label;
    const char* library;
    std::regex detail;
};

const StaticsCase kStaticsCases[] = {
    {"ScratchInBss", FIXTURE_STATIC_SCRATCH_LIBRARY,
     std::regex(R"(process call 1 \([0-9]+ samples\) wrote \.bss\+0x[0-9a-f]+ \([0-9]+ bytes\) of the library's own data.*)")},
    {"SettingInData", FIXTURE_STATIC_SETTINGS_LIBRARY,
     std::regex(R"(event delivery [0-9]+ \(plug 2, state [0-9]+\) wrote \.(data|bss)\+0x[0-9a-f]+ \([0-9]+ bytes?\) .*)")},
};

class StaticsCheck : public testing::TestWithParam<StaticsCase> {};

TEST_P(StaticsCheck, NamesTheCallAndWhereItWrote) {
    const StaticsCase& expected = GetParam();
    const std::optional<Report> report =
        readReport(runValidate({expected.library, "--json", "--seed", kSeed, "--only", "state.statics"}).output);
    ASSERT_TRUE(report);
    ASSERT_EQ(report->checks.size(), 1u);
    const ReportedCheck& check = report->checks.front();
    EXPECT_EQ(check.verdict, "FAIL") << check.detail;
    EXPECT_TRUE(std::regex_match(check.detail, expected.detail)) << check.detail;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, StaticsCheck, testing::ValuesIn(kStaticsCases),
                         [](const testing::TestParamInfo<StaticsCase>& info) {
                             return std::string(info.param.label);
                         });

} // namespace
} // namespace validatetest
