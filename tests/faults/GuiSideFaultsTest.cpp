// The float-to-list module's user-interface side under a careless host: one row per fault,
// with the choice the object still makes. Every row runs the same script: the list text is
// set, the object is made and opened fresh, then the host sets "Choose by " to Index and
// notifies it, sets "DSP 2 GUI - In" and notifies that; the row's extra acts come before the
// open or after those notifications. The outcome is what the object wrote to "GUI 2 DSP - In"
// after its open: how many times, and the last value. It never asks for a pin's text.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <optional>
#include <ostream>
#include <string>

#include "CarelessHost.h"
#include "framework/Opcodes.h"

namespace {

using faults::CarelessHost;
using faults::CellFault;
using faults::Faults;
using faults::ListTextFault;
using faults::Side;

const host::ModuleLibrary& floatToList() {
    static const host::ModuleLibrary library(FLOAT_TO_LIST_LIBRARY);
    return library;
}

constexpr int kPinDspToGuiIn = 1;
constexpr int kPinGuiToDspIn = 2;
constexpr int kPinFloat = 3;
constexpr int kPinList = 4;
constexpr int kPinChooseBy = 6;
constexpr int kChooseByIndex = 1;

constexpr int op(GuiDispatch opcode) { return static_cast<int>(opcode); }

const std::u16string kShortList = u"a=5,b=7,c=9";
// 1004 units: the buffer holds 1000, the parse sees 999, so ",d=100" is cut off and the third
// item is 990 q's with the value 8.
const std::u16string kLongList = u"a=5,b=7," + std::u16string(990, u'q') + u",d=100";

struct GuiOutcome {
    int writes;                       // requests 15 to "GUI 2 DSP - In" after the open
    std::optional<std::int32_t> last; // the last of them
};

using HostAct = void (*)(CarelessHost&);

struct GuiFaultCase {
    const char* fault;
    Faults faults;
    const std::u16string* listText;
    float position; // "DSP 2 GUI - In": the index chosen
    HostAct beforeOpen;
    HostAct afterNotifications;
    GuiOutcome expected;
};

void PrintTo(const GuiFaultCase& c, std::ostream* os) { *os << c.fault; }

// ---- extra acts of the host ----

void notificationsBeforeOpen(CarelessHost& host) {
    for (const int pin : {kPinDspToGuiIn, kPinChooseBy, -1, 99}) {
        EXPECT_EQ(host.dispatchGui(op(GuiDispatch::PinValueChanged), pin), 0);
    }
    EXPECT_TRUE(host.requests().empty()); // dropped: the settings are read only at open
}

void listNoticesBeforeOpen(CarelessHost& host) {
    host.dispatchGui(op(GuiDispatch::Opcode11), kPinList);
    host.dispatchGui(op(GuiDispatch::Opcode12), kPinList);
}

void openKeepingValues(CarelessHost& host) {
    host.dispatchGui(op(GuiDispatch::Open), 1);
    host.dispatchGui(op(GuiDispatch::PinValueChanged), kPinDspToGuiIn);
}

void freshOpenAgain(CarelessHost& host) { host.dispatchGui(op(GuiDispatch::Open), 0); }

void notificationsForMissingPins(CarelessHost& host) {
    for (const int pin : {-1, 99, INT_MIN, INT_MAX}) {
        host.dispatchGui(op(GuiDispatch::PinValueChanged), pin);
    }
}

void opcodesOutsideTheTable(CarelessHost& host) {
    for (const int opcode : {13, 100, -1, INT_MIN, INT_MAX}) {
        EXPECT_EQ(host.dispatchGui(opcode, kPinDspToGuiIn, -1, nullptr, NAN), 0);
    }
}

void everyOtherOpcodeWithGarbage(CarelessHost& host) {
    for (const GuiDispatch opcode :
         {GuiDispatch::Opcode2, GuiDispatch::Opcode3, GuiDispatch::Opcode4, GuiDispatch::Opcode5,
          GuiDispatch::Opcode6, GuiDispatch::Opcode8, GuiDispatch::Opcode9, GuiDispatch::Opcode10}) {
        EXPECT_EQ(host.dispatchGui(op(opcode), INT_MIN, INT_MAX, nullptr, NAN), 0);
    }
    // Notices about pin 3 ("Float") leave the list alone.
    host.dispatchGui(op(GuiDispatch::Opcode12), kPinFloat);
    host.dispatchGui(op(GuiDispatch::Opcode11), kPinFloat);
}

class GuiSideFault : public ::testing::TestWithParam<GuiFaultCase> {};

TEST_P(GuiSideFault, TheObjectSurvivesWithTheStatedChoice) {
    const GuiFaultCase& c = GetParam();
    CarelessHost host(floatToList(), c.faults);
    host.setListText(*c.listText);
    host.makeGui();
    ASSERT_TRUE(host.hasGui());
    if (c.beforeOpen != nullptr) c.beforeOpen(host);
    EXPECT_EQ(host.dispatchGui(op(GuiDispatch::Open), 0), 0);
    const std::size_t writesAtOpen = host.writesTo(kPinGuiToDspIn).size();

    host.setPinBits(kPinChooseBy, kChooseByIndex);
    host.dispatchGui(op(GuiDispatch::PinValueChanged), kPinChooseBy);
    host.setPinFloat(kPinDspToGuiIn, c.position);
    host.dispatchGui(op(GuiDispatch::PinValueChanged), kPinDspToGuiIn);
    if (c.afterNotifications != nullptr) c.afterNotifications(host);

    const std::vector<std::int32_t> writes = host.writesTo(kPinGuiToDspIn);
    ASSERT_GE(writes.size(), writesAtOpen);
    EXPECT_EQ(static_cast<int>(writes.size() - writesAtOpen), c.expected.writes);
    if (c.expected.last) {
        ASSERT_FALSE(writes.empty());
        EXPECT_EQ(writes.back(), *c.expected.last);
    }
    EXPECT_EQ(host.count(Side::Gui, static_cast<int>(GuiHostRequest::GetText)), 0);
    EXPECT_EQ(host.closeGui(), 1);
}

const GuiFaultCase kGuiFaultCases[] = {
    // fault, faults, list text, position, before open, after, {writes after open, last}
    {"a careful host", {}, &kShortList, 1.0f, nullptr, nullptr, {2, 7}},
    {"a careful host cutting a list longer than the buffer", {}, &kLongList, 3.0f, nullptr, nullptr,
     {2, 8}},
    // Every request answers 0 and every cell reads as preset; nothing reaches the host.
    {"no HostCallback", {.noCallback = true}, &kShortList, 1.0f, nullptr, nullptr, {0, std::nullopt}},
    // The text ends where the buffer does, as with the careful host.
    {"request 17 fills the buffer without a terminator",
     {.listText = ListTextFault::Unterminated}, &kLongList, 3.0f, nullptr, nullptr, {2, 8}},
    {"request 17 fills the buffer without a terminator and claims 5000 units more",
     {.listText = ListTextFault::Oversized}, &kLongList, 3.0f, nullptr, nullptr, {2, 8}},
    // The padding joins the last item's value text, where the number has ended already.
    {"request 17 pads a short text to the capacity without a terminator",
     {.listText = ListTextFault::Unterminated}, &kShortList, 2.0f, nullptr, nullptr, {2, 9}},
    // The placeholder list: choosing by index gives its one value, 0.
    {"request 17 writes nothing", {.listText = ListTextFault::Untouched}, &kShortList, 1.0f, nullptr,
     nullptr, {2, 0}},
    // Every read is 0: "Choose by " Value, the float 0.
    {"request 14 leaves the cell alone", {.cell = CellFault::Untouched}, &kShortList, 1.0f, nullptr,
     nullptr, {2, 0}},
    // 1.0f keeps its low half, 0: the index is 0.
    {"request 14 writes only the low 16 bits", {.cell = CellFault::LowHalfOnly}, &kShortList, 1.0f,
     nullptr, nullptr, {2, 5}},
    {"request 7 answers a null text (never asked)", {.nullText = true}, &kShortList, 1.0f, nullptr,
     nullptr, {2, 7}},
    {"notifications before open", {}, &kShortList, 1.0f, notificationsBeforeOpen, nullptr, {2, 7}},
    {"list notices before open", {}, &kShortList, 1.0f, listNoticesBeforeOpen, nullptr, {2, 7}},
    {"a second open keeping the values", {}, &kShortList, 1.0f, nullptr, openKeepingValues, {3, 7}},
    // A fresh open writes the initial result, 0, again.
    {"a second fresh open", {}, &kShortList, 1.0f, nullptr, freshOpenAgain, {3, 0}},
    // The notification that comes back inside the object's own write is dropped.
    {"request 15 answered by a notification for the same pin", {.echoEveryWrite = true}, &kShortList,
     1.0f, nullptr, nullptr, {2, 7}},
    // A pin the object does not know changes no setting; the choice is made again.
    {"notifications for pins that do not exist", {}, &kShortList, 1.0f, nullptr,
     notificationsForMissingPins, {6, 7}},
    {"opcodes outside 0 to 12", {}, &kShortList, 1.0f, nullptr, opcodesOutsideTheTable, {2, 7}},
    {"opcodes 2 to 6 and 8 to 10 with garbage, list notices about pin 3", {}, &kShortList, 1.0f,
     nullptr, everyOtherOpcodeWithGarbage, {2, 7}},
};

INSTANTIATE_TEST_SUITE_P(CarelessHosts, GuiSideFault, ::testing::ValuesIn(kGuiFaultCases));

TEST(GuiSideFaultOnTheRescaler, AskingForAUserInterfaceObjectIsRefused) {
    static const host::ModuleLibrary rescaler(RESCALER_LIBRARY);
    CarelessHost host(rescaler, {});
    host.makeGui();
    EXPECT_FALSE(host.hasGui());
}

} // namespace
