// The user-interface object of the real library against a fake host: rounding and choosing,
// what open writes and reads, dropped notifications, when the list is reloaded.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "FakeGuiHost.h"
#include "ZorloTarnel.h"
#include "float_to_list/FloatToListPins.h"
#include "framework/Opcodes.h"

namespace {

// Settings as the pins carry them: first the rounding modes, then what Choose by picks.
constexpr int kTruncate = 0;
constexpr int kRoundOff = 1;
constexpr int kRoundUp = 2;
constexpr int kByValue = 0;
constexpr int kByIndex = 1;
// The value the tables expect for NaN and out-of-range floats: INT32_MIN, the integer-indefinite
// pattern.
constexpr std::int32_t kIndefinite = std::numeric_limits<std::int32_t>::min();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Each test makes a new user-interface object through the library loader. The host keeps the pin
// values, answers reads and list requests from them, and logs every request as a GuiRequest.
class FloatToListGuiTest : public ::testing::Test {
protected:
    void SetUp() override {
        host::ModuleObject made =
            zorloTarnel().makeModule(ModuleKind::Gui, &FakeGuiHost::callback, &host);
        ASSERT_TRUE(made.isGui());
        host.attach(std::move(made));
    }

    // Settings as the host holds them, then an open that keeps them.
    void openWith(int chooseBy, int roundingMode, int checkValid, int update,
                  const std::u16string& list) {
        // These are stored in the host before open(true), which keeps host values, so the object
        // reads them rather than writing its own.
        host.setInt(kPinChooseBy, chooseBy);
        host.setInt(kPinRoundingMode, roundingMode);
        host.setInt(kPinCheckValid, checkValid);
        host.setInt(kPinUpdate, update);
        host.listText = list;
        host.open(true);
        // Clearing the log after open leaves only the requests caused by the test's own
        // notifications.
        host.log.clear();
    }

    // A new float on pin 1; returns what the object wrote to pin 2.
    std::int32_t feed(float x) {
        // Setting the float alone does nothing. The object acts on the notification, and its
        // result is read back from pin 2.
        host.setFloat(kPinDspToGuiIn, x);
        host.notify(kPinDspToGuiIn);
        return host.intAt(kPinGuiToDspIn);
    }

    FakeGuiHost host;
};

// One selection: the settings, the list items, the input float, and the single value expected on
// pin 2.
struct SelectionCase {
    int chooseBy;
    int roundingMode;
    int checkValid;
    // listTextOf turns these into the host's list text. With no list text the object uses its
    // placeholder list, and the last three rows expect 0 from it.
    std::vector<int> list; // values; empty: no list text at all
    float x;
    std::int32_t expected;
};

void PrintTo(const SelectionCase& c, std::ostream* os) {
    *os << "chooseBy " << c.chooseBy << ", mode " << c.roundingMode << ", check " << c.checkValid
        << ", " << c.list.size() << " items, x " << c.x;
}

// Truncate floors but lifts values just below an integer: 0.99999994 gives 1 and -1.5·2^-24 gives
// 0, while -2^-22 gives -1. Mode 3 acts as Truncate. Round Off moves halves up, so 2.5 gives 3 and
// -2.5 gives -2, and it counts 2^-25 below a half as a half, but not 1.5·2^-24 below. Round Up is
// a ceiling that leaves 2^-25 above an integer where it is but lifts 2^-24 above. NaN and values
// outside the int32 range give INT32_MIN.
const SelectionCase kSelectionCases[] = {
    // by value, "Truncate": floor, except just below an integer
    {kByValue, kTruncate, 0, {}, 2.7f, 2},
    {kByValue, kTruncate, 0, {}, -0.2f, -1},
    {kByValue, kTruncate, 0, {}, -2.5f, -3},
    {kByValue, kTruncate, 0, {}, 0.99999994f, 1},
    {kByValue, kTruncate, 0, {}, -0x1.8p-24f, 0},
    {kByValue, kTruncate, 0, {}, -0x1p-22f, -1},
    {kByValue, kTruncate, 0, {}, 70000.0f, 70000}, // all 32 bits go out
    {kByValue, 3, 0, {}, 2.7f, 2},                  // unknown modes truncate
    // "Round Off": halves up, and just below a half too
    {kByValue, kRoundOff, 0, {}, 2.5f, 3},
    {kByValue, kRoundOff, 0, {}, -2.5f, -2},
    {kByValue, kRoundOff, 0, {}, 2.4f, 2},
    {kByValue, kRoundOff, 0, {}, 0x1.fffffep-2f, 1}, // 0.49999997
    {kByValue, kRoundOff, 0, {}, 0x1.fffffap-2f, 0}, // 1.5 * 2^-24 below a half
    // "Round Up": ceiling, except just above an integer
    {kByValue, kRoundUp, 0, {}, 2.1f, 3},
    {kByValue, kRoundUp, 0, {}, 3.0f, 3},
    {kByValue, kRoundUp, 0, {}, -2.7f, -2},
    {kByValue, kRoundUp, 0, {}, 0x1p-25f, 0},
    {kByValue, kRoundUp, 0, {}, 0x1p-24f, 1},
    // out of range and NaN: integer-indefinite
    {kByValue, kTruncate, 0, {}, kNaN, kIndefinite},
    {kByValue, kTruncate, 0, {}, 3.0e9f, kIndefinite},
    {kByValue, kRoundUp, 0, {}, -3.0e9f, kIndefinite},
    // by index: a position, clamped to the list, from the low 16 bits
    {kByIndex, kTruncate, 0, {10, 20, 30}, 1.2f, 20},
    {kByIndex, kTruncate, 0, {10, 20, 30}, -3.0f, 10},
    {kByIndex, kTruncate, 0, {10, 20, 30}, 7.0f, 30},
    {kByIndex, kTruncate, 0, {10, 20, 30}, 40000.0f, 10}, // -25536 in 16 bits
    {kByIndex, kTruncate, 0, {10, 20, 30}, kNaN, 10},
    {kByIndex, kRoundUp, 0, {10, 20, 30, 40}, 2.5f, 40},
    {0x10001, kTruncate, 0, {10, 20, 30}, 1.2f, 20}, // only the low 16 bits choose
    {kByIndex, kTruncate, 1, {10, 20, 30}, 1.2f, 20}, // a list value is its own nearest
    // snapping to the nearest value of the list
    {kByValue, kTruncate, 1, {0, 5, 10}, 7.4f, 5},
    {kByValue, kRoundOff, 1, {0, 5, 10}, 7.5f, 10},
    {kByValue, kTruncate, 1, {0, 10}, 5.0f, 0}, // tie: the first item
    {kByValue, kTruncate, 1, {4464, 0}, 70000.0f, 4464},
    {kByValue, kTruncate, 1, {-7, 3}, kNaN, 3},
    {kByValue, kTruncate, 2, {0, 5, 10}, 7.4f, 5}, // any non-zero check value counts
    // choosing nothing
    {2, kTruncate, 1, {3, -1, 7}, 100.0f, -1},
    {2, kTruncate, 0, {3, -1, 7}, 100.0f, 0},
    // the placeholder list
    {kByIndex, kTruncate, 1, {}, 2.0f, 0},
    {kByValue, kTruncate, 1, {}, 7.0f, 0},
    {kByIndex, kTruncate, 0, {}, 2.0f, 0},
};

class FloatToListSelection : public FloatToListGuiTest,
                             public ::testing::WithParamInterface<SelectionCase> {};

// By index, the low 16 bits of the rounded value pick a position clamped to the list. For example,
// 1.2 gives item 20; 40000 becomes -25536, clamps to 0, and gives 10; NaN gives INT32_MIN, whose
// low 16 bits are 0. With the check on, the value snaps to the nearest item, the first on a tie:
// 7.4 truncates to 7, which is nearer 5 than 10. Choosing nothing writes 0, which the check then
// snaps to -1 in {3, -1, 7}.
TEST_P(FloatToListSelection, WritesTheChoiceToPin2) {
    const SelectionCase& c = GetParam();
    openWith(c.chooseBy, c.roundingMode, c.checkValid, 0, listTextOf(c.list));
    EXPECT_EQ(feed(c.x), c.expected);
    // Exactly one write per notification: the result is neither written twice nor skipped.
    EXPECT_EQ(host.writesTo(kPinGuiToDspIn), 1);
}

INSTANTIATE_TEST_SUITE_P(Settings, FloatToListSelection, ::testing::ValuesIn(kSelectionCases));

TEST_F(FloatToListGuiTest, ChoosingNothingDoesNotReadTheFloat) {
    openWith(2, kTruncate, 0, 0, u"a");
    host.notify(kPinDspToGuiIn);
    // With Choose by 2 the object writes 0 without reading pin 1, so the log holds only the write.
    EXPECT_EQ(host.log, std::vector<GuiRequest>{writeRequest(kPinGuiToDspIn, 0)});
}

TEST_F(FloatToListGuiTest, FreshOpenWritesTheInitialValuesAndDropsTheirNotifications) {
    // echoWrites makes the host report each of open's writes back as a notification. The expected
    // log has no reads caused by them, so those notifications are dropped.
    host.echoWrites = true;
    host.setInt(kPinGuiToDspIn, 99);
    host.setFloat(kPinDspToGuiIn, 3.5f);
    host.setInt(kPinRoundingMode, kRoundUp);
    host.setInt(kPinChooseBy, kByIndex);
    host.setInt(kPinCheckValid, 0);
    host.setInt(kPinUpdate, 1);
    host.listText = listTextOf({0, 5, 10});

    EXPECT_EQ(host.open(false), 0);
    // A fresh open first writes the defaults (0 to pin 2, 0.0 to pin 1, rounding 0, choose by 0,
    // check 1, update 0). It then reads the four settings back and loads the list, so the host's
    // earlier values are overwritten.
    const std::vector<GuiRequest> expected = {
        writeRequest(kPinGuiToDspIn, 0), writeFloatRequest(kPinDspToGuiIn, 0.0f),
        writeRequest(kPinRoundingMode, 0), writeRequest(kPinChooseBy, 0),
        writeRequest(kPinCheckValid, 1),   writeRequest(kPinUpdate, 0),
        readRequest(kPinChooseBy),         readRequest(kPinCheckValid),
        readRequest(kPinRoundingMode),     readRequest(kPinUpdate),
        listRequest(kPinList),
    };
    EXPECT_EQ(host.log, expected);

    // by value, "Truncate", snapped, no reload
    host.log.clear();
    // Those defaults mean by value, Truncate, snapped: 7.4 truncates to 7 and snaps to 5 in {0, 5,
    // 10}. With Update at 0, the log starts with the float read rather than a list reload.
    EXPECT_EQ(feed(7.4f), 5);
    EXPECT_EQ(host.log.front(), readRequest(kPinDspToGuiIn));
}

TEST_F(FloatToListGuiTest, OpenKeepingThePinValuesOnlyReadsThem) {
    host.setInt(kPinRoundingMode, kRoundUp);
    host.setInt(kPinChooseBy, kByIndex);
    host.listText = listTextOf({10, 20, 30, 40});
    // open(true) keeps the host's values, so no write appears, only the four setting reads and the
    // list load.
    EXPECT_EQ(host.open(true), 0);
    const std::vector<GuiRequest> expected = {
        readRequest(kPinChooseBy), readRequest(kPinCheckValid), readRequest(kPinRoundingMode),
        readRequest(kPinUpdate),   listRequest(kPinList),
    };
    EXPECT_EQ(host.log, expected);
    // By index with Round Up, 2.5 rounds to 3, the fourth item, which is 40.
    EXPECT_EQ(feed(2.5f), 40);
}

TEST_F(FloatToListGuiTest, OpenIndexOtherThanOneIsAFreshOpen) {
    for (int index : {0, 2, -1}) {
        host.log.clear();
        // Only index 1 keeps values. An open with 0, 2 or -1 makes the fresh open's single initial
        // write to pin 2.
        host.dispatch(0, index);
        EXPECT_EQ(host.writesTo(kPinGuiToDspIn), 1) << "index " << index;
    }
}

TEST_F(FloatToListGuiTest, NotificationsBeforeOpenAreIgnored) {
    host.setFloat(kPinDspToGuiIn, 3.0f);
    // Before open the object answers 0 and makes no request at all.
    EXPECT_EQ(host.notify(kPinDspToGuiIn), 0);
    EXPECT_TRUE(host.log.empty());
}

TEST_F(FloatToListGuiTest, NotificationsWhileBusyAreDropped) {
    openWith(kByValue, kTruncate, 0, 0, u"a");
    host.echoWrites = true; // the host reports the write to pin 2 back at once
    for (int round = 0; round < 2; ++round) {
        host.log.clear();
        // The echoed write arrives while the object is still busy and is dropped, so each round
        // logs one read and one write. The second round shows that the busy state was cleared.
        EXPECT_EQ(feed(4.0f), 4);
        EXPECT_EQ(host.log, (std::vector<GuiRequest>{readRequest(kPinDspToGuiIn),
                                                      writeRequest(kPinGuiToDspIn, 4)}))
            << "round " << round;
    }
}

// A notification on one pin after an open with Update at updateAtOpen, with the host's Update and
// Choose by changed first, and the full log it should produce.
struct NotificationCase {
    const char* what;
    int updateAtOpen;
    int updateNow; // host's value of pin 8 when the notification arrives
    int chooseByNow;
    int pin;
    std::vector<GuiRequest> expected;
};

void PrintTo(const NotificationCase& c, std::ostream* os) { *os << c.what; }

// With the list "a,b" and pin 1 never set, each recompute writes 0. A setting pin is read first,
// then the list reloads if Update is on, then pin 1 is read. Turning Update on reloads at once,
// while turning it off does not. Choose by 2 skips the float read, and pins 0, 2 and 3 still
// recompute.
const NotificationCase kNotificationCases[] = {
    {"float, Update off", 0, 0, kByValue, kPinDspToGuiIn,
     {readRequest(1), writeRequest(2, 0)}},
    {"float, Update on: reload before rounding", 1, 1, kByValue, kPinDspToGuiIn,
     {listRequest(4), readRequest(1), writeRequest(2, 0)}},
    {"Update turned on: reloads at once", 0, 1, kByValue, kPinUpdate,
     {readRequest(8), listRequest(4), readRequest(1), writeRequest(2, 0)}},
    {"Update turned off", 1, 0, kByValue, kPinUpdate,
     {readRequest(8), readRequest(1), writeRequest(2, 0)}},
    {"rounding mode, Update on", 1, 1, kByValue, kPinRoundingMode,
     {readRequest(5), listRequest(4), readRequest(1), writeRequest(2, 0)}},
    {"check", 0, 0, kByValue, kPinCheckValid,
     {readRequest(7), readRequest(1), writeRequest(2, 0)}},
    {"choose by, now nothing", 0, 0, 2, kPinChooseBy, {readRequest(6), writeRequest(2, 0)}},
    {"pin 0 still recomputes", 0, 0, kByValue, kPinDspToGuiOut,
     {readRequest(1), writeRequest(2, 0)}},
    {"pin 3 still recomputes", 0, 0, kByValue, kPinFloat, {readRequest(1), writeRequest(2, 0)}},
    {"pin 2 when not busy", 0, 0, kByValue, kPinGuiToDspIn,
     {readRequest(1), writeRequest(2, 0)}},
};

class FloatToListNotification : public FloatToListGuiTest,
                                public ::testing::WithParamInterface<NotificationCase> {};

TEST_P(FloatToListNotification, ReadsTheSettingThenReloadsThenWrites) {
    const NotificationCase& c = GetParam();
    openWith(kByValue, kTruncate, 0, c.updateAtOpen, u"a,b");
    // These change after open, so only a notification that reads these pins sees the new values.
    host.setInt(kPinUpdate, c.updateNow);
    host.setInt(kPinChooseBy, c.chooseByNow);
    host.notify(c.pin);
    EXPECT_EQ(host.log, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Pins, FloatToListNotification, ::testing::ValuesIn(kNotificationCases));

TEST_F(FloatToListGuiTest, WithUpdateOnEachNotificationUsesTheHostsCurrentList) {
    openWith(kByIndex, kTruncate, 0, 1, listTextOf({10, 20, 30}));
    host.listText = listTextOf({7, 8, 9});
    // Update on reloads the list before each result, so index 1 picks 8 from the host's current
    // {7, 8, 9}, not 20 from the list seen at open.
    EXPECT_EQ(feed(1.0f), 8);
}

struct ListNoticeCase {
    int opcode;
    int pin;
    bool asksForTheList;
    std::int32_t nextResult; // by index 2: old list 30, new list 7, placeholder 0
};

void PrintTo(const ListNoticeCase& c, std::ostream* os) {
    *os << "opcode " << c.opcode << " pin " << c.pin;
}

// Opcode 11 on the List pin or pin 0 reloads the list, so index 2 clamps to its one item, 7; on
// the Float pin it does nothing and 30 stays. Opcode 12 on the List or Update pin drops the list
// with no request, leaving the placeholder's 0; on the Float pin nothing changes.
const ListNoticeCase kListNoticeCases[] = {
    {11, kPinList, true, 7},   {11, kPinDspToGuiOut, true, 7}, {11, kPinFloat, false, 30},
    {12, kPinList, false, 0},  {12, kPinUpdate, false, 0},     {12, kPinFloat, false, 30},
};

class FloatToListListNotice : public FloatToListGuiTest,
                              public ::testing::WithParamInterface<ListNoticeCase> {};

TEST_P(FloatToListListNotice, ReloadsOrDropsTheListWithoutAResult) {
    const ListNoticeCase& c = GetParam();
    openWith(kByIndex, kTruncate, 0, 0, listTextOf({10, 20, 30}));
    host.listText = listTextOf({7});
    // Neither opcode writes a result, whatever it does to the list.
    EXPECT_EQ(host.dispatch(c.opcode, c.pin), 0);
    EXPECT_EQ(host.log, c.asksForTheList ? std::vector<GuiRequest>{listRequest(kPinList)}
                                         : std::vector<GuiRequest>{});
    EXPECT_EQ(feed(2.0f), c.nextResult);
}

INSTANTIATE_TEST_SUITE_P(Opcodes, FloatToListListNotice, ::testing::ValuesIn(kListNoticeCases));

TEST_F(FloatToListGuiTest, WithUpdateOffTheListStaysUntilReloaded) {
    openWith(kByIndex, kTruncate, 0, 0, listTextOf({10, 20, 30}));
    host.listText = listTextOf({7, 8, 9});
    // With Update off the list from open stays: index 1 is still 20, even though the host now
    // holds {7, 8, 9}.
    EXPECT_EQ(feed(1.0f), 20);
}

} // namespace
