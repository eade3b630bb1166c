// One seeded plan for every check that runs blocks: the same seed gives the same plan, and a plan
// gives any object the same inputs, so two objects can be compared bit for bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

#include "host/loader/ModuleLibrary.h"
#include "host/validate/AudioProbe.h"
#include "host/validate/BlockPlan.h"
#include "host/validate/PlanRunner.h"

namespace validatetest {
namespace {

// Flattens the current block of every input pin into raw bit patterns, so NaN payloads and signed
// zeros compare exactly where float equality would not.
std::vector<std::uint32_t> inputBits(host::AudioProbe& probe) {
    std::vector<std::uint32_t> bits;
    for (const host::PinInfo& pin : probe.pins()) {
        if (pin.isOutput()) continue;
        for (float sample : probe.block(pin.index)) bits.push_back(std::bit_cast<std::uint32_t>(sample));
        // The pin's integer member is appended after its samples, so a difference outside the
        // audio also makes two objects unequal.
        bits.push_back(static_cast<std::uint32_t>(probe.audio().readMember(pin.index).integer));
    }
    return bits;
}

TEST(BlockPlan, TheSameSeedGivesTwoObjectsTheSameInputsAtEveryCall) {
    const host::ModuleLibrary library(FIXTURE_PLAIN_GAIN_LIBRARY);
    host::AudioProbe described(library);
    host::SeededRandom random(7);
    host::SeededRandom again(7);
    const host::BlockPlan plan = host::processingPlan(described.pins(), {}, random);
    // Two generators seeded alike must give equal steps; otherwise the comparison below would mean
    // nothing.
    ASSERT_EQ(plan.steps, host::processingPlan(described.pins(), {}, again).steps);
    ASSERT_GT(plan.calls(), 0);

    host::ProbeOptions options;
    // Both probes start at the plan's first block size, so their first calls see the same length.
    options.blockSize = plan.firstBlockSize;
    host::AudioProbe first(library, options);
    host::AudioProbe second(library, options);
    host::PlanRunner firstRunner(first.audio(), plan);
    host::PlanRunner secondRunner(second.audio(), plan);
    int calls = 0;
    // Both runners walk the one plan, so each next() must return the same step pointer; inputs are
    // compared before each step is made, and nullptr ends the walk.
    for (const host::PlanStep* call = firstRunner.next(); call != nullptr; call = firstRunner.next(), ++calls) {
        ASSERT_EQ(secondRunner.next(), call);
        ASSERT_EQ(inputBits(first), inputBits(second)) << "before call " << calls;
        EXPECT_EQ(first.blockSize(), second.blockSize());
        firstRunner.make(*call);
        secondRunner.make(*call);
    }
    EXPECT_EQ(secondRunner.next(), nullptr);
    EXPECT_EQ(calls, plan.calls());
}

TEST(BlockPlan, AStatePlanCutAfterItsFirstBlocksKeepsThem) {
    const host::ModuleLibrary library(FIXTURE_PLAIN_GAIN_LIBRARY);
    host::AudioProbe described(library);
    host::SeededRandom random(3);
    const host::BlockPlan plan = host::statePlan(described.pins(), host::drawSettings(described.pins(), random),
                                                 host::StateShape{16, true}, random);
    EXPECT_EQ(plan.calls(), 16);
    const host::BlockPlan cut = host::firstBlocks(plan, 5);
    EXPECT_EQ(cut.calls(), 5);
    ASSERT_LE(cut.steps.size(), plan.steps.size());
    // The cut must be an exact prefix of the plan's steps and end on a Process step, not a setting
    // left hanging.
    EXPECT_TRUE(std::equal(cut.steps.begin(), cut.steps.end(), plan.steps.begin()));
    EXPECT_EQ(cut.steps.back().kind, host::PlanStep::Kind::Process);
}

} // namespace
} // namespace validatetest
