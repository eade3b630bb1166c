// The rescaler driven by the host: what it asks at open, buffers and members, events,
// per-block calls, the process-function switch and sleeping.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "AllocationCounter.h"
#include "HostTestSupport.h"
#include "host/loader/HostError.h"
#include "host/runtime/ModuleInstance.h"

namespace {

using host::HostError;
using host::InstanceOptions;
using host::LoggedRequest;
using host::ModuleInstance;
using host::RequestSide;
using hosttest::bits;

// Pin indices; the host numbers its plugs the same way, as the check pins[pin].plug == pin
// confirms.
enum Pin : int { kInput = 0, kLowIn = 1, kHighIn = 2, kLowOut = 3, kHighOut = 4, kOutput = 5 };

constexpr int op(AudioHostRequest request) { return static_cast<int>(request); }

// Block size in samples. honourSleep is true unless a test needs the host to keep calling after a
// Sleep request.
InstanceOptions blockOf(int samples, bool honourSleep = true) {
    InstanceOptions options;
    options.blockSize = samples;
    options.honourSleep = honourSleep;
    return options;
}

TEST(RescalerThroughHost, OpenAsksForPlugsThenSwitchesFunctionThenSendsTheNotice) {
    ModuleInstance instance(hosttest::rescaler(), blockOf(16));
    const auto log = instance.log().entries();
    // Exactly three requests at open, all from the audio side, in this order.
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].opcode, op(AudioHostRequest::PlugCount));
    EXPECT_EQ(log[1].opcode, op(AudioHostRequest::ProcessFunctionChanged));
    EXPECT_EQ(log[2].opcode, op(AudioHostRequest::OpenNotice));
    EXPECT_NE(log[2].ptr, 0); // the module's own 100-byte buffer
    for (const LoggedRequest& request : log) EXPECT_EQ(request.side, RequestSide::Audio);
}

TEST(RescalerThroughHost, GivesEveryAudioPinABufferFilledWithItsDefault) {
    ModuleInstance instance(hosttest::rescaler(), blockOf(16));
    const host::PinTable& pins = instance.pins();
    ASSERT_EQ(pins.size(), 6);
    EXPECT_EQ(pins.plugCount(), 6);
    // Defaults by pin: Input 0, Low in 0, High in 10, Low out -5, High out 5, Output 0.
    const float defaults[6] = {0.0f, 0.0f, 10.0f, -5.0f, 5.0f, 0.0f};
    for (int pin = 0; pin < 6; ++pin) {
        SCOPED_TRACE(pin);
        EXPECT_EQ(pins[pin].dataType, PinDataType::Audio);
        EXPECT_EQ(pins[pin].plug, pin);
        const auto buffer = instance.audioBuffer(pin);
        ASSERT_EQ(buffer.size(), 16u);
        // Compared by bit pattern, so a -0 where +0 is expected would fail.
        EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(),
                                [&](float s) { return bits(s) == bits(defaults[pin]); }));
        // The member holds the buffer's address, as request 7 would answer it.
        EXPECT_EQ(instance.audio().readMember(pin).address, reinterpret_cast<std::uintptr_t>(buffer.data()));
        // Request PlugBuffer answers the same buffer address the member holds, converted to
        // HostResult.
        EXPECT_EQ(instance.audio().answer(op(AudioHostRequest::PlugBuffer), pin, 0, nullptr, 0.0f),
                  reinterpret_cast<HostResult>(buffer.data()));
    }
    // Index 6 is past the last pin and answers 0; PlugCount answers the six plugs.
    EXPECT_EQ(instance.audio().answer(op(AudioHostRequest::PlugBuffer), 6, 0, nullptr, 0.0f), 0);
    EXPECT_EQ(instance.audio().answer(op(AudioHostRequest::PlugCount), 0, 0, nullptr, 0.0f), 6);
}

TEST(RescalerThroughHost, CallsTheFunctionInstalledAtOpen) {
    // Only a host that read word 6 again after request 22 reaches `rescale`; the function in the
    // handle before open does nothing.
    ModuleInstance instance(hosttest::rescaler(), blockOf(4));
    std::ranges::fill(instance.audioBuffer(kInput), 2.5f);
    EXPECT_TRUE(instance.processBlock());
    // With the default bounds, 2.5 in [0, 10] maps onto [-5, 5] as -2.5, matched bit for bit.
    for (float sample : instance.audioBuffer(kOutput)) EXPECT_EQ(bits(sample), bits(-2.5f));
}

TEST(RescalerThroughHost, DeliversEventsAfterWritingTheBuffer) {
    ModuleInstance instance(hosttest::rescaler(), blockOf(4));
    // One block runs first, so the host's clock stands at 4 when the event arrives.
    instance.processBlock();
    instance.clearLog();
    std::ranges::fill(instance.audioBuffer(kInput), 1.0f);
    instance.announce(kInput, kPlugStreaming);
    // Streaming Input: Output is announced at the host's clock, read during the delivery.
    const auto log = instance.log().entries();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].opcode, op(AudioHostRequest::SampleClock));
    EXPECT_EQ(log[1].opcode, op(AudioHostRequest::Transmit));
    EXPECT_EQ(log[1].index, kOutput);
    EXPECT_EQ(log[1].value, kPlugStreaming);
    // ptr carries the clock read through SampleClock, which is 4 after the one block.
    EXPECT_EQ(log[1].ptr, 4);
    const auto sent = instance.latestTransmission(kOutput);
    ASSERT_TRUE(sent.has_value());
    EXPECT_EQ(sent->plug, kOutput);
    EXPECT_EQ(sent->state, kPlugStreaming);
    EXPECT_EQ(sent->clock, 4);
    EXPECT_EQ(sent->value.address, reinterpret_cast<std::uintptr_t>(instance.audioBuffer(kOutput).data()));
}

TEST(RescalerThroughHost, StopsCallingAfterTheSleepRequestUntilAPinChanges) {
    ModuleInstance instance(hosttest::rescaler(), blockOf(4));
    instance.setAudioConstant(kLowIn, 0.0f); // Input static: count down one block, then sleep
    std::ranges::fill(instance.audioBuffer(kInput), 2.5f);
    // One 4-sample block exhausts the count, so this block asks to sleep and the host honours the
    // request.
    EXPECT_TRUE(instance.processBlock());
    EXPECT_TRUE(instance.sleeping());
    EXPECT_EQ(instance.log().count(RequestSide::Audio, op(AudioHostRequest::Sleep)), 1u);

    // Input's new content alone does not wake the module, as the Output check below shows.
    std::ranges::fill(instance.audioBuffer(kInput), 7.5f);
    const auto callsBefore = instance.audio().processCalls();
    EXPECT_FALSE(instance.processBlock());
    EXPECT_FALSE(instance.processBlock());
    EXPECT_EQ(instance.audio().processCalls(), callsBefore);
    EXPECT_EQ(instance.clock(), 12); // time runs on while the module sleeps
    EXPECT_EQ(bits(instance.audioBuffer(kOutput)[0]), bits(-2.5f));

    // Setting High out wakes the module, even though 5 is its default. The next block then maps
    // 7.5, giving 2.50000024 through the module's arithmetic rather than exactly 2.5.
    instance.setAudioConstant(kHighOut, 5.0f);
    EXPECT_FALSE(instance.sleeping());
    EXPECT_TRUE(instance.processBlock());
    EXPECT_EQ(bits(instance.audioBuffer(kOutput)[0]), bits(2.50000024f));
}

// With honourSleep false each 4-sample block runs out the count and asks again. Three blocks
// therefore log three Sleep requests while the module never sleeps.
TEST(RescalerThroughHost, KeepsCallingAfterTheSleepRequestWhenToldTo) {
    ModuleInstance instance(hosttest::rescaler(), blockOf(4, false));
    instance.setAudioConstant(kLowIn, 0.0f);
    for (int call = 0; call < 3; ++call) EXPECT_TRUE(instance.processBlock());
    EXPECT_FALSE(instance.sleeping());
    EXPECT_EQ(instance.log().count(RequestSide::Audio, op(AudioHostRequest::Sleep)), 3u);
}

// offset and count must be non-negative, and offset + count must be at most the block of 8. A
// refused call does not move the clock, and neither does the accepted zero-length call at offset
// 8.
TEST(RescalerThroughHost, RefusesSamplesOutsideTheBlock) {
    ModuleInstance instance(hosttest::rescaler(), blockOf(8));
    EXPECT_THROW(instance.process(0, 9), HostError);
    EXPECT_THROW(instance.process(4, 5), HostError);
    EXPECT_THROW(instance.process(-1, 1), HostError);
    EXPECT_THROW(instance.process(0, -1), HostError);
    EXPECT_NO_THROW(instance.process(8, 0));
    EXPECT_EQ(instance.clock(), 0);
}

TEST(RescalerThroughHost, RefusesSettersOfTheWrongType) {
    ModuleInstance instance(hosttest::rescaler(), blockOf(8));
    try {
        // Low in holds audio, so the float setter is refused with a message naming the pin and its
        // type.
        instance.setFloat(kLowIn, 1.0f);
        FAIL() << "no error";
    } catch (const HostError& error) {
        EXPECT_STREQ(error.what(),
                     "pin 1 \"Low in\" holds audio, so setFloat cannot set it; use the setter for its type");
    }
    EXPECT_THROW(instance.setInteger(kInput, 1), HostError);
    EXPECT_THROW(instance.wireList(kOutput, "a,b"), HostError);
    try {
        // An index past the last pin is refused with a message giving the valid range.
        instance.setAudioConstant(6, 1.0f);
        FAIL() << "no error";
    } catch (const HostError& error) {
        EXPECT_STREQ(error.what(), "the module has no pin 6; its pins are 0 to 5");
    }
}

TEST(RescalerThroughHost, NeitherProcessingNorLoggingAllocates) {
    ModuleInstance instance(hosttest::rescaler(), blockOf(64, false));
    instance.setAudioConstant(kHighIn, 20.0f); // counting down: a request per call once run out
    // The first block runs outside the measurement and already uses up the 64-sample count, so
    // each of the 100 calls below asks to sleep and logs a request.
    instance.processBlock();
    const std::size_t before = hosttest::allocationCount();
    // 16-sample calls at offsets 0, 16, 32 and 48 in turn, staying inside the 64-sample block.
    for (int call = 0; call < 100; ++call) instance.process(call % 4 * 16, 16);
    const std::size_t allocations = hosttest::allocationCount() - before;
    EXPECT_EQ(allocations, 0u);
    EXPECT_GE(instance.log().count(RequestSide::Audio, op(AudioHostRequest::Sleep)), 100u);
}

TEST(RescalerThroughHost, LogDropsWhatExceedsItsCapacity) {
    InstanceOptions options = blockOf(4, false);
    options.logCapacity = 5;
    ModuleInstance instance(hosttest::rescaler(), options);
    instance.setAudioConstant(kLowIn, 0.0f);
    for (int call = 0; call < 4; ++call) instance.processBlock();
    // The log never holds more than its capacity; requests beyond it are only counted.
    EXPECT_EQ(instance.log().entries().size(), 5u);
    EXPECT_EQ(instance.log().dropped(), 3u); // 3 at open, 1 switch at the event, 4 sleep requests
}

} // namespace
