// Plug numbering and routes, read from pin tables alone.
#include <gtest/gtest.h>

#include <vector>

#include "host/runtime/PinRoutes.h"
#include "host/runtime/PinTable.h"

namespace {

using host::PinInfo;
using host::PinRoutes;
using host::PinTable;

// One pin's direction, data type and flags for tableOf.
struct Row {
    PinDirection direction;
    PinDataType dataType;
    std::int32_t flags;
};

// Gives each pin the index of its row and leaves every other PinInfo field at its default.
PinTable tableOf(const std::vector<Row>& rows) {
    std::vector<PinInfo> pins;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        PinInfo pin;
        pin.index = static_cast<int>(i);
        pin.direction = rows[i].direction;
        pin.dataType = rows[i].dataType;
        pin.flags = rows[i].flags;
        pins.push_back(pin);
    }
    return PinTable(std::move(pins));
}

constexpr auto In = PinDirection::Input;
constexpr auto Out = PinDirection::Output;
constexpr auto Prop = PinDirection::Property;
constexpr auto F = PinDataType::Float;
constexpr auto I = PinDataType::Integer;
constexpr auto L = PinDataType::List;
constexpr auto B = PinDataType::Boolean;
constexpr auto A = PinDataType::Audio;

// Every per-pin vector must have as many entries as rows, because the test indexes each of them by
// pin.
struct RouteCase {
    const char* name;
    std::vector<Row> rows;
    std::vector<int> plugs;        // per pin; -1 without a plug
    std::vector<int> uiInputs;     // per pin: uiInputFedBy
    std::vector<bool> notifiesUi;  // per pin
    std::vector<bool> reachesAudio; // per pin: uiWriteReachesAudio
};

// Plugs are numbered 0, 1, 2, … in pin order over the pins that have one. In FloatToListTable
// output pin 0 feeds pin 1, the next pin: it has the same type, takes input and has no plug.
const RouteCase kRouteCases[] = {
    {"FloatToListTable",
     {{Out, F, 0x30100}, {In, F, 0x30500}, {In, I, 0x28500}, {In, F, 0x20000}, {Out, L, 0x20000},
      {Prop, L, 0x20400}, {Prop, L, 0x20400}, {Prop, B, 0x20400}, {In, B, 0x20400}},
     {0, -1, 1, 2, 3, -1, -1, -1, -1},
     {1, -1, -1, -1, -1, -1, -1, -1, -1},
     {false, true, true, false, false, true, true, true, true},
     {false, false, true, true, false, false, false, false, false}},
    {"RescalerTable",
     {{In, A, 0}, {Prop, A, 0}, {Prop, A, 0}, {Prop, A, 0}, {Prop, A, 0}, {Out, A, 0}},
     {0, 1, 2, 3, 4, 5},
     {-1, -1, -1, -1, -1, -1},
     {false, false, false, false, false, false},
     {true, true, true, true, true, false}},
    // The pin after an output must match it in type, take input and lack a plug.
    {"NoRouteToAnotherType", {{Out, F, 0}, {In, I, 0x400}}, {0, -1}, {-1, -1}, {false, true}, {false, false}},
    {"NoRouteToAnOutput", {{Out, F, 0}, {Out, F, 0x400}}, {0, -1}, {-1, -1}, {false, true}, {false, false}},
    {"NoRouteToAPinWithAPlug", {{Out, F, 0}, {In, F, 0x8400}}, {0, 1}, {-1, -1}, {false, true}, {false, true}},
    {"NoRouteFromAnInput", {{In, F, 0}, {In, F, 0x400}}, {0, -1}, {-1, -1}, {false, true}, {true, false}},
    {"NoRouteFromAUiSideOutput", {{Out, F, 0x400}, {In, F, 0x400}}, {-1, -1}, {-1, -1}, {true, true},
     {false, false}},
    {"LastOutputHasNoNeighbour", {{In, F, 0}, {Out, F, 0}}, {0, 1}, {-1, -1}, {false, false}, {true, false}},
    {"NoPins", {}, {}, {}, {}, {}},
};

class Routes : public ::testing::TestWithParam<RouteCase> {};

TEST_P(Routes, FollowTheFlagsAndNeighbours) {
    const RouteCase& c = GetParam();
    const PinTable pins = tableOf(c.rows);
    const PinRoutes routes(pins);
    int plugs = 0;
    // For each pin, its plug, the reverse lookup and its three route answers are checked against
    // the case.
    for (int pin = 0; pin < pins.size(); ++pin) {
        SCOPED_TRACE(pin);
        const auto at = static_cast<std::size_t>(pin);
        EXPECT_EQ(pins[pin].plug, c.plugs[at]);
        if (c.plugs[at] >= 0) {
            // pinOfPlug must undo plug for every pin that has one.
            EXPECT_EQ(pins.pinOfPlug(c.plugs[at]), pin);
            ++plugs;
        }
        EXPECT_EQ(routes.uiInputFedBy(pin), c.uiInputs[at]);
        EXPECT_EQ(routes.notifiesUi(pin), c.notifiesUi[at]);
        EXPECT_EQ(routes.uiWriteReachesAudio(pin), c.reachesAudio[at]);
    }
    // Since plug numbers are dense from 0, the count of pins with a plug is also one past the last
    // plug, so pinOfPlug(plugs) must be -1.
    EXPECT_EQ(pins.plugCount(), plugs);
    EXPECT_EQ(pins.pinOfPlug(plugs), -1);
    EXPECT_EQ(pins.pinOfPlug(-1), -1);
    // Pins the table does not have route nowhere.
    EXPECT_EQ(routes.uiInputFedBy(pins.size()), -1);
    // Negative pins route nowhere, just like pins past the end.
    EXPECT_FALSE(routes.notifiesUi(-1));
    EXPECT_FALSE(routes.uiWriteReachesAudio(pins.size()));
}

// The case name becomes the test's name suffix.
INSTANTIATE_TEST_SUITE_P(PinTables, Routes, ::testing::ValuesIn(kRouteCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
