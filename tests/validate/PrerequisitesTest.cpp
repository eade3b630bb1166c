// Which checks are not run because a check they stand on crashed, hung or could not run, and
// that the list of checks names real prerequisites that run before their dependents.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "host/validate/CheckList.h"
#include "host/validate/CheckRunner.h"

namespace validatetest {
namespace {
using host::CheckResult;
using host::Verdict;

TEST(Prerequisites, AreChecksListedBeforeTheirDependentsAndRunAtTheirLevels) {
    const auto checks = host::allChecks();
    for (std::size_t i = 0; i < checks.size(); ++i) {
        for (const std::string_view prerequisite : host::prerequisitesOf(checks[i])) {
            const host::CheckDefinition* found = host::findCheck(prerequisite);
            ASSERT_NE(found, nullptr) << checks[i].name << " names no check: " << prerequisite;
            EXPECT_LT(found, &checks[i]) << checks[i].name << " runs before its prerequisite " << prerequisite;
            // --level N would leave out the ground a check of level N stands on.
            EXPECT_LE(found->level, checks[i].level) << checks[i].name << " runs at a level below " << prerequisite;
        }
    }
}

TEST(Prerequisites, EveryCheckButTheFirstStandsOnOne) {
    // A check without one would run, and crash or hang again, after the library broke.
    const auto checks = host::allChecks();
    for (std::size_t i = 1; i < checks.size(); ++i)
        EXPECT_FALSE(host::prerequisitesOf(checks[i]).empty()) << checks[i].name;
}

struct EarlierCase {
    const char* label;
    CheckResult earlier;               // what the prerequisite (exports.properties) gave
    std::optional<std::string> detail; // the dependent's SKIP; none: it runs
    std::string blockedBy;
};

const EarlierCase kEarlier[] = {
    {"Crashed", {"exports.properties", Verdict::Crash, "killed by signal 11"},
     "needs exports.properties, which crashed", "exports.properties"},
    {"TimedOut", {"exports.properties", Verdict::Timeout, "no result within 1 s"},
     "needs exports.properties, which timed out", "exports.properties"},
    // Named after the check that found the fault, however far back.
    {"CouldNotRunItself",
     {"exports.properties", Verdict::Skip, "needs a library that loads", 0, "exports.entry-points"},
     "needs a library that loads", "exports.entry-points"},
    // A failure does not stop what depends on it: the dependent finds out what it can use.
    {"Failed", {"exports.properties", Verdict::Fail, "word 3 written"}, std::nullopt, ""},
    {"Passed", {"exports.properties", Verdict::Pass, ""}, std::nullopt, ""},
    {"DoesNotApply", {"exports.properties", Verdict::Skip, "no audio pins"}, std::nullopt, ""},
    {"SomeOtherCheckCrashed", {"events.bad-plug-index", Verdict::Crash, "killed by signal 11"}, std::nullopt, ""},
};

class PrerequisiteOutcome : public testing::TestWithParam<EarlierCase> {};

TEST_P(PrerequisiteOutcome, DecidesWhetherTheDependentRuns) {
    const host::CheckDefinition* dependent = host::findCheck("pins.records");
    ASSERT_NE(dependent, nullptr);
    const std::vector<CheckResult> earlier = {{"exports.entry-points", Verdict::Pass, ""}, GetParam().earlier};
    const std::optional<CheckResult> skipped = host::skipForPrerequisite(*dependent, earlier);
    if (!GetParam().detail) {
        EXPECT_FALSE(skipped) << skipped->detail;
        return;
    }
    ASSERT_TRUE(skipped);
    EXPECT_EQ(skipped->name, "pins.records");
    EXPECT_EQ(skipped->verdict, Verdict::Skip);
    EXPECT_EQ(skipped->detail, *GetParam().detail);
    EXPECT_EQ(skipped->blockedBy, GetParam().blockedBy);
    EXPECT_TRUE(host::couldNotRun(*skipped));
}

INSTANTIATE_TEST_SUITE_P(Verdicts, PrerequisiteOutcome, testing::ValuesIn(kEarlier),
                         [](const testing::TestParamInfo<EarlierCase>& info) {
                             return std::string(info.param.label);
                         });

} // namespace
} // namespace validatetest
