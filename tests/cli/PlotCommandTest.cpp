// `modhost plot` and the SVG it draws.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "CliTestSupport.h"
#include "host/modhost/PlotCommand.h"
#include "host/modhost/SvgPlot.h"

namespace {

using clitest::run;

// Overlapping occurrences count, since each search starts one past the last match: "aa" occurs
// twice in "aaa".
std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Low out 5 and High out -5 swap the output range, and the subtitle lists every setting, the
// default input bounds 0 and 10 included. The final check on the folder proves that no temporary
// file was left beside r.svg.
TEST(PlotCommand, DrawsTheRescalerCurveWithItsSettings) {
    clitest::ScratchFolder scratch;
    const auto result = run(&host::runPlotCommand, {RESCALER_LIBRARY, "--out", scratch.path("r.svg"), "--set",
                                                    "Low out=5", "--set", "High out=-5", "--points", "50"});
    ASSERT_EQ(result.code, 0) << result.err;
    const std::string svg = scratch.read("r.svg");
    EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
    EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
    EXPECT_EQ(count(svg, "<polyline"), 1u);
    EXPECT_EQ(count(svg, "Vintu Rescaler: Output against Input"), 1u);
    EXPECT_EQ(count(svg, "Low in=0, High in=10, Low out=5, High out=-5"), 1u);
    EXPECT_EQ(scratch.names(), std::vector<std::string>{"r.svg"});
}

// "--out -" puts the SVG on standard output, so it is checked in result.out. In the title, the
// characters <, > and & must be escaped as XML entities. The list text appears quoted with &quot;
// in the settings line.
TEST(PlotCommand, LabelsAChoiceCurveWithTheListItems) {
    const auto result = run(&host::runPlotCommand, {FLOAT_TO_LIST_LIBRARY, "--out", "-", "--list", "lo=0,mid=5,hi=10",
                                                    "--title", "a <b> & c"});
    ASSERT_EQ(result.code, 0) << result.err;
    for (const char* label : {">0 lo</text>", ">5 mid</text>", ">10 hi</text>", ">a &lt;b&gt; &amp; c</text>",
                              "list &quot;lo=0,mid=5,hi=10&quot;, Rounding Mode=Truncate"}) {
        EXPECT_EQ(count(result.out, label), 1u) << label;
    }
}

// NaN at x=2 and infinity at x=4 cut the points into the runs {0,1}, {3} and {5}, giving three
// polylines.
TEST(SvgPlot, BreaksTheCurveWhereValuesAreNotFinite) {
    host::PlotData plot;
    plot.x = {0, 1, 2, 3, 4, 5};
    plot.y = {0, 1, NAN, 3, INFINITY, 5};
    const std::string svg = host::renderSvg(plot);
    EXPECT_EQ(count(svg, "<polyline"), 3u);
}

struct TickCase {
    double low;
    double high;
    std::vector<double> ticks;
};

class NiceTicks : public ::testing::TestWithParam<TickCase> {};

// The third argument is 7 in every case. The ticks must be round values within [low, high]: -1 to
// 11 gives 0 to 10 in steps of 2, never -2 or 12, and an empty range such as 5 to 5 gives no
// ticks.
TEST_P(NiceTicks, AreRoundNumbersInsideTheRange) {
    EXPECT_EQ(host::niceTicks(GetParam().low, GetParam().high, 7), GetParam().ticks);
}

INSTANTIATE_TEST_SUITE_P(Ranges, NiceTicks,
                         ::testing::Values(TickCase{-8, 13, {-5, 0, 5, 10}}, TickCase{0, 10, {0, 2, 4, 6, 8, 10}},
                                           TickCase{-1, 11, {0, 2, 4, 6, 8, 10}}, TickCase{5, 5, {}},
                                           TickCase{-350, 80, {-300, -200, -100, 0}}));

} // namespace
