// The audio object of the real library against a fake host: its pin table, its plugs, and
// the two relays.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "FakeAudioHost.h"
#include "ZorloTarnel.h"
#include "float_to_list/FloatToListPins.h"
#include "framework/Opcodes.h"
#include "framework/Plug.h"

namespace {

constexpr int kTransmit = 0;
constexpr int kSampleClock = 3;
constexpr int kSleep = 10;
constexpr int kPlugCount = 14;
constexpr int kProcessFunctionChanged = 22;

// Each test builds a new audio object through the library loader and hands it to the host, which
// records every request the object makes in host.log as four-word AudioRequest values.
class FloatToListAudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        host::ModuleObject made =
            zorloTarnel().makeModule(ModuleKind::Audio, &FakeAudioHost::callback, &host);
        ASSERT_TRUE(made.isAudio());
        host.attach(std::move(made));
        // A fixed, non-zero clock, so a transmit request that carries the clock can be told apart
        // from one that carries zero.
        host.clock = 4321;
    }

    // Sets the plug count the host reports before opening, then clears the log so that the
    // requests open makes never appear in a test's expectations.
    void openWithPlugs(int plugCount) {
        host.plugCount = plugCount;
        host.open();
        host.log.clear();
    }

    // The exact request a relay should log: transmit on the given plug, with 1 and the current
    // clock, which is 4321 after SetUp.
    AudioRequest transmission(int plug) const { return {kTransmit, plug, 1, host.clock}; }
    AudioRequest clockRequest() const { return {kSampleClock, 0, 0, 0}; }

    FakeAudioHost host;
};

struct PinExpectation {
    const char* name;
    PinDirection direction;
    PinDataType dataType;
    std::int32_t flags;
    const char* defaultText; // null: word left 0
    const char* listText;    // null: word left 0
};

// One row per pin, in pin order. DescribesNinePins matches row i against host.pins[i], so rows
// must not be reordered or dropped.
const PinExpectation kPinTable[] = {
    {"DSP 2 GUI - Out", PinDirection::Output, PinDataType::Float, 0x30100, nullptr, nullptr},
    {"DSP 2 GUI - In", PinDirection::Input, PinDataType::Float, 0x30500, nullptr, nullptr},
    {"GUI 2 DSP - In", PinDirection::Input, PinDataType::Integer, 0x28500, nullptr, nullptr},
    {"Float", PinDirection::Input, PinDataType::Float, 0x20000, nullptr, nullptr},
    {"List", PinDirection::Output, PinDataType::List, 0x20000, nullptr, nullptr},
    {"Rounding Mode", PinDirection::Property, PinDataType::List, 0x20400, "0",
     "Truncate=0,Round Off,Round Up"},
    {"Choose by ", PinDirection::Property, PinDataType::List, 0x20400, "0", "Value,Index"},
    {"Check For Valid Choice", PinDirection::Property, PinDataType::Boolean, 0x20400, "1",
     nullptr},
    {"Update", PinDirection::Input, PinDataType::Boolean, 0x20400, "0", nullptr},
};

// Maps null to a marker string, so a null pointer and a text can be compared with EXPECT_EQ
// without dereferencing null.
std::string textOrNull(const char* text) { return text ? std::string(text) : "(none)"; }

TEST_F(FloatToListAudioTest, DescribesNinePins) {
    ASSERT_EQ(host.pinCount, kFloatToListPinCount);
    for (int i = 0; i < kFloatToListPinCount; ++i) {
        const PinProperties& pin = host.pins[i];
        const PinExpectation& expected = kPinTable[i];
        SCOPED_TRACE("pin " + std::to_string(i));
        EXPECT_EQ(textOrNull(pin.name), expected.name);
        EXPECT_EQ(pin.direction, expected.direction);
        EXPECT_EQ(pin.dataType, expected.dataType);
        EXPECT_EQ(pin.flags, expected.flags);
        EXPECT_EQ(textOrNull(pin.defaultText), textOrNull(expected.defaultText));
        EXPECT_EQ(textOrNull(pin.listText), textOrNull(expected.listText));
        EXPECT_EQ(pin.reserved, 0);
        EXPECT_NE(pin.valuePtr, nullptr);
        // Each value pointer is compared with every earlier one, so any two pins sharing storage
        // fail under the later pin's trace.
        for (int j = 0; j < i; ++j) EXPECT_NE(pin.valuePtr, host.pins[j].valuePtr) << "pin " << j;
    }
}

TEST_F(FloatToListAudioTest, RefusesOtherPinsAndLeavesTheRecordAlone) {
    for (int index : {-1, int{kFloatToListPinCount}, 100}) {
        PinProperties record;
        // Filling every byte with 0xAB makes any write by the object visible in the byte
        // comparison below, padding included.
        std::memset(&record, 0xAB, sizeof record);
        const PinProperties before = record;
        // Index -1, one past the last pin, and 100 must each be answered with 0.
        EXPECT_EQ(host.dispatch(6, index, 0, &record), 0) << "pin " << index;
        EXPECT_EQ(std::memcmp(&record, &before, sizeof record), 0) << "pin " << index;
    }
}

TEST_F(FloatToListAudioTest, OnlyFourPinsAreAudioSide) {
    int audioSide = 0;
    // The bool result adds as 0 or 1, so the sum counts the pins whose flags mark an audio-side
    // plug.
    for (int i = 0; i < host.pinCount; ++i) audioSide += hasAudioSidePlug(host.pins[i].flags);
    EXPECT_EQ(audioSide, kFloatToListPlugCount);
}

TEST_F(FloatToListAudioTest, OpenInstallsTheSleepFunctionAndTransmitsNothing) {
    // A non-zero value set beforehand shows that open itself clears pin 0.
    host.member<float>(kPinDspToGuiOut) = 9.0f;
    host.open();
    EXPECT_EQ(host.log, (std::vector<AudioRequest>{{kProcessFunctionChanged, 0, 0, 0},
                                                   {kPlugCount, 0, 0, 0}}));
    // Comparing bit patterns demands +0.0 exactly; -0.0 would compare equal as a float but fail
    // here.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(host.member<float>(kPinDspToGuiOut)), 0u);

    host.log.clear();
    // A 64-sample block and an empty block must each ask to sleep once, so the sleep request does
    // not depend on the block length.
    host.runBlock(64);
    host.runBlock(0);
    EXPECT_EQ(host.log, (std::vector<AudioRequest>{{kSleep, 0, 0, 0}, {kSleep, 0, 0, 0}}));
}

TEST_F(FloatToListAudioTest, FloatGoesToTheUserInterfaceSideUnrounded) {
    openWithPlugs(4);
    host.member<float>(kPinFloat) = 2.7f;
    host.deliver(kPlugFloat, kPlugChangedOnce);
    // Bits are compared, so 2.7f must pass through with no rounding or conversion.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(host.member<float>(kPinDspToGuiOut)),
              std::bit_cast<std::uint32_t>(2.7f));
    // A relay first asks for the sample clock and then transmits with it, in that order.
    EXPECT_EQ(host.log,
              (std::vector<AudioRequest>{clockRequest(), transmission(kPlugDspToGuiOut)}));
}

TEST_F(FloatToListAudioTest, AStreamingFloatRelaysOncePerDelivery) {
    openWithPlugs(4);
    // -0.0f checks that the sign bit survives the copy, which a float comparison could not see.
    for (float x : {1.5f, -0.0f}) {
        host.member<float>(kPinFloat) = x;
        host.deliver(kPlugFloat, kPlugStreaming);
        EXPECT_EQ(std::bit_cast<std::uint32_t>(host.member<float>(kPinDspToGuiOut)),
                  std::bit_cast<std::uint32_t>(x));
    }
    const AudioRequest relay[] = {clockRequest(), transmission(kPlugDspToGuiOut)};
    // Two deliveries give exactly two clock-and-transmit pairs: a streaming plug is relayed once
    // per delivery, not repeatedly.
    EXPECT_EQ(host.log, (std::vector<AudioRequest>{relay[0], relay[1], relay[0], relay[1]}));
}

struct ListRelayCase {
    std::int32_t fromGui;
    std::int16_t list;
};

// Each row keeps the low 16 bits of the input as a signed value: 0x00010005 gives 5, 0xFFFF gives
// -1, 70000 (0x11170) gives 0x1170 = 4464, -32769 (0xFFFF7FFF) gives 0x7FFF = 32767, and 40000
// gives 40000 - 65536 = -25536.
const ListRelayCase kListRelayCases[] = {
    {0x00010005, 5}, {0x0000FFFF, -1}, {70000, 4464}, {-32769, 32767}, {-1, -1}, {40000, -25536},
};

// Prints only the input word, so a failing case is named readably rather than as raw bytes.
void PrintTo(const ListRelayCase& c, std::ostream* os) { *os << "fromGui " << c.fromGui; }

class FloatToListAudioListRelay : public FloatToListAudioTest,
                                  public ::testing::WithParamInterface<ListRelayCase> {};

TEST_P(FloatToListAudioListRelay, PutsTheLow16BitsOnList) {
    openWithPlugs(4);
    host.member<std::int32_t>(kPinGuiToDspIn) = GetParam().fromGui;
    host.deliver(kPlugGuiToDspIn, kPlugChangedOnce);
    EXPECT_EQ(host.member<std::int16_t>(kPinList), GetParam().list);
    // The GUI-to-DSP input is relayed to the List plug with the same clock-then-transmit pair.
    EXPECT_EQ(host.log, (std::vector<AudioRequest>{clockRequest(), transmission(kPlugList)}));
}

INSTANTIATE_TEST_SUITE_P(Values, FloatToListAudioListRelay, ::testing::ValuesIn(kListRelayCases));

TEST_F(FloatToListAudioTest, OutputsAndPlugsBeyondTheFourDoNothing) {
    // The host made extra plugs; none of them is described, so none reacts.
    openWithPlugs(9);
    // Besides the two output plugs, plugs 4, 5 and 8 exist only because the host reported nine.
    // None of these deliveries may log a request.
    for (int plug : {int{kPlugDspToGuiOut}, int{kPlugList}, 4, 5, 8})
        host.deliver(plug, kPlugChangedOnce);
    EXPECT_TRUE(host.log.empty());
}

struct FewPlugsCase {
    int plugCount;
    int plug;
    std::vector<AudioRequest> expected; // at clock 4321
};

// With three plugs the Float relay still transmits on the DSP-to-GUI output, but the GUI-to-DSP
// relay finds no List plug. A Float delivery with two plugs, and a GUI-to-DSP delivery with none,
// log nothing.
const FewPlugsCase kFewPlugsCases[] = {
    {3, kPlugFloat, {{kSampleClock, 0, 0, 0}, {kTransmit, kPlugDspToGuiOut, 1, 4321}}},
    {3, kPlugGuiToDspIn, {}}, // no List plug to transmit through
    {2, kPlugFloat, {}},
    {0, kPlugGuiToDspIn, {}},
};

void PrintTo(const FewPlugsCase& c, std::ostream* os) {
    *os << c.plugCount << " plugs, delivery on plug " << c.plug;
}

class FloatToListAudioFewPlugs : public FloatToListAudioTest,
                                 public ::testing::WithParamInterface<FewPlugsCase> {};

TEST_P(FloatToListAudioFewPlugs, TransmitsOnlyThroughPlugsThatExist) {
    const FewPlugsCase& c = GetParam();
    openWithPlugs(c.plugCount);
    // A non-zero input, so a relay that did happen would have something to carry.
    host.member<std::int32_t>(kPinGuiToDspIn) = 7;
    host.deliver(c.plug, kPlugChangedOnce);
    EXPECT_EQ(host.log, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Counts, FloatToListAudioFewPlugs, ::testing::ValuesIn(kFewPlugsCases));

} // namespace
