// The rescaler's sleeping through the host: the count-down after Input stops streaming, its
// restart on any bound change, and the Output announcements while Input streams.
#include <gtest/gtest.h>

#include <string>

#include "HostTestSupport.h"
#include "host/runtime/ModuleInstance.h"

namespace {

using host::InstanceOptions;
using host::ModuleInstance;
using host::RequestSide;

// Pin indices in the rescaler's pin order; the bound outputs 3 and 4 are not needed in this file.
enum Pin : int { kInput = 0, kLowIn = 1, kHighIn = 2, kOutput = 5 };

// Opcodes as plain ints, the form the request log counts them by.
constexpr int kSleep = static_cast<int>(AudioHostRequest::Sleep);
constexpr int kSwitch = static_cast<int>(AudioHostRequest::ProcessFunctionChanged);
constexpr int kTransmit = static_cast<int>(AudioHostRequest::Transmit);

struct SettlingCase {
    const char* name;
    int blockSize;
    int callSize;
    // The first call, counting from 1, that logs a Sleep request: the one whose samples bring the
    // count of one block to zero or below.
    int firstSleepingCall; // 1-based
};

// Trace for Block1024Calls1000: call 1 leaves 1024 - 1000 = 24 and call 2 passes zero, so call 2
// is the first to ask. With 1024 per call the very first call reaches exactly zero and already
// asks.
const SettlingCase kSettlingCases[] = {
    {"Block1024Calls256", 1024, 256, 4},
    {"Block1000Calls300", 1000, 300, 4}, // 700, 400, 100, then -200
    {"Block1024Calls1024", 1024, 1024, 1},
    {"Block1024Calls1000", 1024, 1000, 2},
    {"Block1Calls1", 1, 1, 1},
};

// With honourSleep false the host keeps calling after a Sleep request, so each later call's own
// request can be counted; with true it stops calling.
InstanceOptions optionsFor(const SettlingCase& c, bool honourSleep) {
    InstanceOptions options;
    options.blockSize = c.blockSize;
    options.honourSleep = honourSleep;
    return options;
}

// Offsets walk through the block and start over where the next call would not fit.
int offsetOf(const SettlingCase& c, int call) {
    // callSize must be at most blockSize so that perBlock is at least 1. For Block1000Calls300
    // perBlock is 3, giving offsets 0, 300, 600, then 0 again.
    const int perBlock = c.blockSize / c.callSize;
    return (call % perBlock) * c.callSize;
}

class Settling : public ::testing::TestWithParam<SettlingCase> {};

TEST_P(Settling, AsksToSleepFromTheCallThatExhaustsOneBlockThenOnEveryCall) {
    const SettlingCase& c = GetParam();
    ModuleInstance instance(hosttest::rescaler(), optionsFor(c, false));
    // Input is announced as changed once, not as streaming, which starts the count-down.
    instance.announce(kInput, kPlugChangedOnce);
    for (int call = 1; call <= c.firstSleepingCall + 3; ++call) {
        SCOPED_TRACE(call);
        const std::size_t before = instance.log().count(RequestSide::Audio, kSleep);
        EXPECT_TRUE(instance.process(offsetOf(c, call - 1), c.callSize));
        // The difference isolates the requests made by this one call.
        const std::size_t sent = instance.log().count(RequestSide::Audio, kSleep) - before;
        EXPECT_EQ(sent, call >= c.firstSleepingCall ? 1u : 0u);
    }
}

TEST_P(Settling, SleepsUntilABoundChangeRestartsTheCountDown) {
    const SettlingCase& c = GetParam();
    ModuleInstance instance(hosttest::rescaler(), optionsFor(c, true));
    instance.announce(kInput, kPlugChangedOnce);
    // High in is set to 10, its default, at the end of each round. Round 1 therefore shows that
    // setting a pin restarts the full count even when the value stays the same.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        for (int call = 1; call <= c.firstSleepingCall; ++call) {
            EXPECT_TRUE(instance.process(offsetOf(c, call - 1), c.callSize)) << call;
        }
        // After exactly firstSleepingCall calls the host has honoured the request, and a further
        // call is skipped and reports false.
        EXPECT_TRUE(instance.sleeping());
        EXPECT_FALSE(instance.process(0, c.callSize));
        // Any pin restarts the full count, also when Input stays static.
        instance.setAudioConstant(kHighIn, 10.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(Host, Settling, ::testing::ValuesIn(kSettlingCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Block of 8. The first zero-length call leaves 8 samples, the 4-sample call leaves 4, and the
// next zero-length call asks nothing. The second 4-sample call brings the count to 0 and asks
// once, and the zero-length call after it asks again, for 2 in all.
TEST(SettlingCalls, OfZeroSamplesKeepTheCountButRepeatTheRequestOnceRunOut) {
    InstanceOptions options;
    options.blockSize = 8;
    options.honourSleep = false;
    ModuleInstance instance(hosttest::rescaler(), options);
    instance.announce(kInput, kPlugChangedOnce);
    instance.process(0, 0);
    instance.process(0, 4);
    instance.process(0, 0);
    EXPECT_EQ(instance.log().count(RequestSide::Audio, kSleep), 0u);
    instance.process(0, 4);
    instance.process(0, 0);
    EXPECT_EQ(instance.log().count(RequestSide::Audio, kSleep), 2u);
}

TEST(Streaming, ReannouncesOutputAtTheHostsClockOnEveryDelivery) {
    InstanceOptions options;
    options.blockSize = 64;
    ModuleInstance instance(hosttest::rescaler(), options);
    // Drops the requests made at open, so the switch count below starts from zero.
    instance.clearLog();
    instance.announce(kInput, kPlugStreaming);
    // `rescale` has been the function since open: no switch to announce.
    EXPECT_EQ(instance.log().count(RequestSide::Audio, kSwitch), 0u);
    ASSERT_TRUE(instance.latestTransmission(kOutput).has_value());
    EXPECT_EQ(instance.latestTransmission(kOutput)->clock, 0);

    for (int block = 0; block < 3; ++block) instance.processBlock();
    instance.setAudioConstant(kLowIn, 1.0f);
    const auto sent = instance.latestTransmission(kOutput);
    ASSERT_TRUE(sent.has_value());
    EXPECT_EQ(sent->state, kPlugStreaming);
    // Three 64-sample blocks move the host's clock from 0 to 192. The bound change while Input
    // streams then re-announces Output with that clock.
    EXPECT_EQ(sent->clock, 192);
    // Two announcements: the one at the streaming event and the one at the bound change.
    EXPECT_EQ(instance.transmissionCount(kOutput), 2);
    EXPECT_FALSE(instance.sleeping());

    // Input goes static: one switch to the counting function, and Output is not announced.
    instance.clearLog();
    instance.announce(kInput, kPlugChangedOnce);
    // Changed once and then static give a single switch between them.
    instance.announce(kInput, kPlugStatic);
    EXPECT_EQ(instance.log().count(RequestSide::Audio, kSwitch), 1u);
    EXPECT_EQ(instance.log().count(RequestSide::Audio, kTransmit), 0u);
    EXPECT_EQ(instance.transmissionCount(kOutput), 2);

    // Streaming again switches back and announces at once.
    instance.processBlock();
    instance.announce(kInput, kPlugStreaming);
    EXPECT_EQ(instance.log().count(RequestSide::Audio, kSwitch), 2u);
    // One more block since the announcement at 192 puts the clock at 256.
    EXPECT_EQ(instance.latestTransmission(kOutput)->clock, 256);
}

} // namespace
