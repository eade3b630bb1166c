// `modhost demo`: both modules in one screen, and the float-to-list sweep behind it.
#include <gtest/gtest.h>

#include <string>

#include "CliTestSupport.h"
#include "host/modhost/DemoCommand.h"
#include "host/loader/ModuleLibrary.h"

namespace {

// Six columns: by Value, then by Index, each in Truncate, Round Off and Round Up. Traced: by
// Value, Round Off turns 7.5 into 8, nearest to 10 (High). By Index, Round Off turns 1.5 into 2,
// the third item, Mid=5. Truncate takes -0.5 below index 0 to Off, and Round Up takes 12 past the
// last index to High.
TEST(ChoiceDemo, SweepsBothWaysOfChoosingInEveryRoundingMode) {
    const host::ModuleLibrary library(FLOAT_TO_LIST_LIBRARY);
    const host::ChoiceSweep sweep = host::runChoiceDemo(library);
    ASSERT_EQ(sweep.columns.size(), 6u);
    EXPECT_EQ(sweep.listText, "Off,Low,Mid=5,High=10");
    struct Expected {
        std::size_t column;
        float input;
        std::int16_t value;
        const char* item;
    };
    // Columns: by Value in Truncate, Round Off, Round Up; then by Index in the same modes.
    const Expected cells[] = {
        {0, 7.5f, 5, "Mid"},  {1, 7.5f, 10, "High"}, {2, 0.25f, 1, "Low"},  {3, 2.5f, 5, "Mid"},
        {4, 1.5f, 5, "Mid"},  {5, 0.25f, 1, "Low"},  {3, -0.5f, 0, "Off"}, {5, 12.0f, 10, "High"},
    };
    for (const Expected& cell : cells) {
        // find gives the end when an input is not in the sweep, which makes row equal to the size
        // and stops the test at the next assertion.
        const auto row = std::find(sweep.inputs.begin(), sweep.inputs.end(), cell.input) - sweep.inputs.begin();
        ASSERT_LT(static_cast<std::size_t>(row), sweep.inputs.size());
        const host::ChoiceColumn& column = sweep.columns[cell.column];
        EXPECT_EQ(column.values[static_cast<std::size_t>(row)], cell.value)
            << "by " << column.chooseBy << ", " << column.rounding << ", " << cell.input;
        EXPECT_EQ(column.items[static_cast<std::size_t>(row)], cell.item);
    }
}

TEST(DemoCommand, ShowsBothModulesInOneScreen) {
    const auto result = clitest::run(&host::runDemoCommand, {"."});
    ASSERT_EQ(result.code, 0) << result.err;
    const std::vector<std::string> lines = clitest::collapsedLines(result.out);
    // The whole demo must fit within 50 lines.
    EXPECT_LE(lines.size(), 50u);
    for (const char* line : {"by Value by Index", "float Truncate Round Off Round Up Truncate Round Off Round Up",
                             "2.5 1 Low 1 Low 1 Low 5 Mid 10 High 10 High",
                             "5 1.49011612e-07 5.70000076 6.99230766"}) {
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line << "\n" << result.out;
    }
}

} // namespace
