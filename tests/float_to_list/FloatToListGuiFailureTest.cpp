// The user-interface object when a host request fails with an exception: the one guarded
// read, and no failure that leaves the object dropping every later notification.
#include <gtest/gtest.h>

#include "FakeGuiHost.h"
#include "float_to_list/FloatToListGui.h"
#include "float_to_list/FloatToListPins.h"
#include "framework/ModuleLibrary.h"

namespace {

class FloatToListGuiFailure : public ::testing::Test {
protected:
    void SetUp() override {
        host.attach(createModule<FloatToListGui>(&FakeGuiHost::callback, &host));
        host.listText = u"a=10,b=20";
    }
    void failOn(int opcode, int pin) {
        host.throwOpcode = opcode;
        host.throwPin = pin;
    }
    void stopFailing() { failOn(-1, -1); }

    FakeGuiHost host;
};

TEST_F(FloatToListGuiFailure, AFailedReadOfUpdateAtOpenLeavesItOffAndOpenGoesOn) {
    host.setInt(kPinUpdate, 1);
    failOn(14, kPinUpdate);
    EXPECT_EQ(host.open(true), 0);
    EXPECT_EQ(host.log.back(), listRequest(kPinList)); // the list was still loaded

    stopFailing();
    host.log.clear();
    host.notify(kPinDspToGuiIn);
    // Update is off: no reload before the result
    EXPECT_EQ(host.log, (std::vector<GuiRequest>{readRequest(kPinDspToGuiIn),
                                                  writeRequest(kPinGuiToDspIn, 0)}));
}

struct FailureCase {
    const char* where;
    int opcode;
    int pin;
    bool duringOpen; // else during a notification for pin 1
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.where; }

const FailureCase kFailureCases[] = {
    {"initial write at open", 15, kPinRoundingMode, true},
    {"setting read at open", 14, kPinChooseBy, true},
    {"list load at open", 17, kPinList, true},
    {"float read", 14, kPinDspToGuiIn, false},
    {"result write", 15, kPinGuiToDspIn, false},
    {"list reload", 17, kPinList, false},
    {"unguarded read of Update", 14, kPinUpdate, false},
};

class FloatToListGuiFailureCases : public FloatToListGuiFailure,
                                   public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FloatToListGuiFailureCases, NoExceptionLeavesAndTheNextNotificationIsServed) {
    const FailureCase& c = GetParam();
    if (!c.duringOpen) {
        host.open(false);
        host.setInt(kPinUpdate, 1); // reload on every notification from here on
        host.notify(kPinUpdate);
    }
    failOn(c.opcode, c.pin);
    if (c.duringOpen) {
        EXPECT_EQ(host.open(false), 0);
    } else {
        EXPECT_EQ(host.notify(c.pin == kPinUpdate ? kPinUpdate : kPinDspToGuiIn), 0);
    }

    stopFailing();
    host.log.clear();
    host.notify(kPinDspToGuiIn);
    EXPECT_EQ(host.writesTo(kPinGuiToDspIn), 1);
}

INSTANTIATE_TEST_SUITE_P(Requests, FloatToListGuiFailureCases, ::testing::ValuesIn(kFailureCases));

} // namespace
