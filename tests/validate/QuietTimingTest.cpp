// The verdicts of the timing checks on a machine that other work cuts into: an answer stands
// only on timings that agree, and only the timings that could have pushed toward it need to.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "host/validate/QuietTiming.h"

namespace validatetest {
namespace {
using host::QuietTiming;
using host::SlowdownVerdict;

QuietTiming timed(std::initializer_list<double> timings) {
    QuietTiming timing;
    for (const double seconds : timings) timing.add(seconds);
    return timing;
}

TEST(QuietTiming, IsQuietOnceTwoMoreTimingsComeCloseToTheFastest) {
    EXPECT_FALSE(timed({}).quiet());
    EXPECT_FALSE(timed({1.0, 1.0}).quiet());
    EXPECT_TRUE(timed({1.0, 1.2, 1.25}).quiet());
    EXPECT_FALSE(timed({1.0, 1.3, 1.2}).quiet());
    // A new fastest sets a lower bar that the earlier timings may no longer reach.
    EXPECT_FALSE(timed({2.0, 2.0, 2.0, 1.0}).quiet());
    EXPECT_EQ(timed({3.0, 1.0, 2.0}).fastest(), 1.0);
}

struct SlowdownCase {
    const char* what;
    std::initializer_list<double> fast, slow, plainFast, plainSlow;
    SlowdownVerdict expected;
};

const SlowdownCase kSlowdownCases[] = {
    {"a fine module, all quiet", {1, 1, 1}, {2, 2, 2}, {1, 1, 1}, {3, 3, 3}, SlowdownVerdict::Within},
    {"800 times slower, all quiet", {1, 1, 1}, {800, 800, 800}, {1, 1, 1}, {3, 3, 3}, SlowdownVerdict::Beyond},
    {"the plain loop's slow side cut into once, lifting the limit past the module",
     {1, 1, 1}, {800, 800, 800}, {1, 1, 1}, {101, 300, 500}, SlowdownVerdict::NotQuiet},
    {"a fine module's slow side cut into every time", {1, 1, 1}, {50, 80, 120}, {1, 1, 1}, {3, 3, 3},
     SlowdownVerdict::NotQuiet},
    {"the plain loop's fast side cut into, lowering the limit", {1, 1, 1}, {100, 100, 100}, {4, 6, 9}, {30, 30, 30},
     SlowdownVerdict::NotQuiet},
    {"beyond although the module's fast side was cut into, which only hides slowness", {1, 5, 9},
     {800, 800, 800}, {1, 1, 1}, {3, 3, 3}, SlowdownVerdict::Beyond},
    {"within although the module's slow side was cut into, which only shows slowness", {1, 1, 1}, {2, 5, 9},
     {1, 1, 1}, {3, 3, 3}, SlowdownVerdict::Within},
    {"a plain loop faster on its slow side counts as no penalty", {1, 1, 1}, {11, 11, 11}, {2, 2, 2}, {1, 1, 1},
     SlowdownVerdict::Beyond},
};

TEST(QuietTiming, JudgesASlowdownOnlyOnTheTimingsThatCouldHavePushedTowardTheAnswer) {
    for (const SlowdownCase& one : kSlowdownCases) {
        const SlowdownVerdict verdict =
            host::judgeSlowdown(timed(one.fast), timed(one.slow), timed(one.plainFast), timed(one.plainSlow), 10.0);
        EXPECT_EQ(verdict, one.expected) << one.what;
    }
}
} // namespace
} // namespace validatetest
