// "Zorlo Tarnel" end to end in the host: Float into the audio object, the choice made by the
// user-interface object, List out, with the two objects joined only through the host's routes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HostTestSupport.h"
#include "host/runtime/ModuleInstance.h"

namespace {

using host::InstanceOptions;
using host::LoggedRequest;
using host::ModuleInstance;
using host::ModuleLibrary;
using host::RequestSide;
using hosttest::bits;

enum Pin : int { kToGui = 0, kFromAudio = 1, kToAudio = 2, kFloat = 3, kList = 4, kRounding = 5,
                 kChooseBy = 6, kCheckValid = 7, kUpdate = 8 };

const ModuleLibrary& zorloTarnel() {
    static const ModuleLibrary library(FLOAT_TO_LIST_LIBRARY);
    return library;
}

InstanceOptions withList(const std::string& listText) {
    InstanceOptions options;
    options.userInterface = host::UserInterface::Required;
    options.blockSize = 16;
    if (!listText.empty()) options.wiredLists = {{kList, listText}};
    return options;
}

struct ChoiceCase {
    const char* name;
    const char* listText;
    int rounding; // 0 truncate, 1 round off, 2 round up
    int chooseBy; // 0 by value, 1 by index
    int checkValid;
    float input;
    std::int32_t written; // what the user-interface object writes to "GUI 2 DSP - In"
    std::int16_t list;    // what the audio object puts on "List"
};

const ChoiceCase kChoiceCases[] = {
    {"ValueTruncate", "", 0, 0, 0, 2.7f, 2, 2},
    {"ValueTruncateNegative", "", 0, 0, 0, -0.2f, -1, -1},
    {"ValueTruncateNegativeHalf", "", 0, 0, 0, -2.5f, -3, -3},
    {"ValueTruncateJustBelowOne", "", 0, 0, 0, 0.99999994f, 1, 1},
    {"ValueRoundOffHalfUp", "", 1, 0, 0, 2.5f, 3, 3},
    {"ValueRoundOffNegativeHalf", "", 1, 0, 0, -2.5f, -2, -2},
    {"ValueRoundOffBelowHalf", "", 1, 0, 0, 2.4f, 2, 2},
    {"ValueRoundUp", "", 2, 0, 0, 2.1f, 3, 3},
    {"ValueRoundUpWhole", "", 2, 0, 0, 3.0f, 3, 3},
    {"ValueRoundUpNegative", "", 2, 0, 0, -2.7f, -2, -2},
    {"ValueBeyond16Bits", "", 0, 0, 0, 70000.0f, 70000, 4464},
    {"IndexInside", "a=10,b=20,c=30", 0, 1, 0, 1.2f, 20, 20},
    {"IndexBelow", "a=10,b=20,c=30", 0, 1, 0, -3.0f, 10, 10},
    {"IndexAbove", "a=10,b=20,c=30", 0, 1, 0, 7.0f, 30, 30},
    {"IndexWrapsTo16Bits", "a=10,b=20,c=30", 0, 1, 0, 40000.0f, 10, 10},
    {"IndexRoundUp", "a=10,b=20,c=30,d=40", 2, 1, 0, 2.5f, 40, 40},
    {"ValueSnapped", "a=0,b=5,c=10", 0, 0, 1, 7.4f, 5, 5},
    {"ValueRoundOffSnapped", "a=0,b=5,c=10", 1, 0, 1, 7.5f, 10, 10},
    {"ValueSnapTieGoesFirst", "a=0,b=10", 0, 0, 1, 5.0f, 0, 0},
    {"NoChoiceSnapsZero", "a=3,b=-1,c=7", 0, 2, 1, 12.0f, -1, -1},
    {"SnapWithoutListGivesZero", "", 0, 0, 1, 12.0f, 0, 0},
};

class FloatToListThroughHost : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(FloatToListThroughHost, ChoosesFromTheWiredList) {
    const ChoiceCase& c = GetParam();
    ModuleInstance instance(zorloTarnel(), withList(c.listText));
    instance.setInteger(kRounding, c.rounding);
    instance.setInteger(kChooseBy, c.chooseBy);
    instance.setInteger(kCheckValid, c.checkValid);
    instance.setFloat(kFloat, c.input);

    EXPECT_EQ(bits(instance.pinValue(kFromAudio).real), bits(c.input));
    EXPECT_EQ(instance.pinValue(kToAudio).integer, c.written);
    const auto list = instance.latestTransmission(kList);
    ASSERT_TRUE(list.has_value());
    EXPECT_EQ(list->value.integer, c.list);
    EXPECT_EQ(list->state, kPlugChangedOnce);
    EXPECT_EQ(instance.pinValue(kList).integer, c.list);
    EXPECT_EQ(instance.droppedChanges(), 0);
}

INSTANTIATE_TEST_SUITE_P(Host, FloatToListThroughHost, ::testing::ValuesIn(kChoiceCases),
                         [](const auto& info) { return std::string(info.param.name); });

// (side, opcode, index) of one request, for following the route through the log.
struct Step {
    RequestSide side;
    int opcode;
    int index;
    bool operator==(const Step&) const = default;
};

TEST(FloatToListRoute, TakesOneFloatThroughBothObjectsInOrder) {
    ModuleInstance instance(zorloTarnel(), withList("a=10,b=20"));
    instance.processBlock();
    instance.clearLog();
    instance.setFloat(kFloat, 1.0f);

    constexpr auto audio = RequestSide::Audio;
    constexpr auto gui = RequestSide::Gui;
    const std::vector<Step> route = {
        {audio, static_cast<int>(AudioHostRequest::Transmit), 0}, // DSP 2 GUI - Out
        {gui, static_cast<int>(GuiHostRequest::GetValue), kFromAudio},
        {gui, static_cast<int>(GuiHostRequest::SetValue), kToAudio},
        {audio, static_cast<int>(AudioHostRequest::Transmit), 3}, // List
    };
    std::size_t next = 0;
    for (const LoggedRequest& request : instance.log().entries()) {
        if (next < route.size() && Step{request.side, request.opcode, request.index} == route[next]) ++next;
    }
    EXPECT_EQ(next, route.size()) << "the route broke off after step " << next;
    // Both announcements carry the host's clock at the time of the change.
    EXPECT_EQ(instance.latestTransmission(kToGui)->clock, 16);
    EXPECT_EQ(instance.latestTransmission(kList)->clock, 16);
    // Snapped to the wired list, which "Check For Valid Choice" does from the start.
    EXPECT_EQ(instance.latestTransmission(kList)->value.integer, 10);
    // Each object's change went on once its call had returned: no object was called from
    // inside a call into either, and the audio path ran under the real-time guard throughout.
    EXPECT_EQ(instance.deepestCallNesting(), 1);
    EXPECT_EQ(instance.droppedChanges(), 0);
}

TEST(FloatToListRoute, ReadsAListWiredAfterOpen) {
    ModuleInstance instance(zorloTarnel(), withList("a=10,b=20,c=30"));
    instance.setInteger(kChooseBy, 1);
    instance.setFloat(kFloat, 1.0f);
    EXPECT_EQ(instance.latestTransmission(kList)->value.integer, 20);
    // Opcode 11 tells the user-interface object to read the list again.
    instance.wireList(kList, "x=5,y=6,z=7");
    instance.setFloat(kFloat, 2.0f);
    EXPECT_EQ(instance.latestTransmission(kList)->value.integer, 7);
}

TEST(FloatToListRoute, StartsFromTheValuesTheUserInterfaceWritesAtOpen) {
    ModuleInstance instance(zorloTarnel(), withList(""));
    EXPECT_EQ(instance.pinValue(kToAudio).integer, 0);
    EXPECT_EQ(instance.pinValue(kCheckValid).integer, 1);
    EXPECT_EQ(instance.pinValue(kRounding).integer, 0);
    // "GUI 2 DSP - In" has a plug, so its initial write reached the audio object, which sent List.
    ASSERT_TRUE(instance.latestTransmission(kList).has_value());
    EXPECT_EQ(instance.latestTransmission(kList)->value.integer, 0);
    EXPECT_FALSE(instance.latestTransmission(kToGui).has_value());
}

} // namespace
