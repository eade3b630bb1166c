// The demo's table: the ramp through the three ranges of the rescaler's about text.
#include <gtest/gtest.h>

#include "HostTestSupport.h"
#include "host/modhost/DemoCommand.h"

namespace {

using hosttest::bits;

TEST(DemoTable, MapsTheRampThroughEachRange) {
    const host::DemoTable table = host::runRescalerDemo(hosttest::rescaler());
    ASSERT_EQ(table.inputs.size(), 9u);
    EXPECT_EQ(table.inputs.front(), -3.0f);
    EXPECT_EQ(table.inputs.back(), 13.0f);
    ASSERT_EQ(table.outputs.size(), 3u);
    struct Row {
        std::size_t input;
        float range[3];
    };
    // -3, 5 and 13: below, inside and above the default input range.
    const Row rows[] = {
        {0, {-5.0f, -3.5999999f, 5.26923084f}},
        {4, {1.49011612e-07f, 5.70000076f, 6.99230766f}},
        {8, {5.00000048f, 15.000001f, 8.5f}},
    };
    for (const Row& row : rows) {
        for (std::size_t range = 0; range < 3; ++range) {
            EXPECT_EQ(bits(table.outputs[range][row.input]), bits(row.range[range]))
                << "input " << table.inputs[row.input] << ", range " << range;
        }
    }
}

} // namespace
