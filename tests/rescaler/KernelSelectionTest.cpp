// Choosing and forcing the rescale kernel: what the differential test relies on to reach every
// instruction set.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "rescaler/KernelSelection.h"
#include "rescaler/RescaleKernel.h"
#include "rescaler/RescalerPins.h"
#include "tests/support/HostedRescaler.h"

namespace {

bool listed(const std::vector<KernelIsa>& kernels, KernelIsa isa) {
    return std::find(kernels.begin(), kernels.end(), isa) != kernels.end();
}

TEST(KernelSelection, ScalarAlwaysRunsAndSse2WhereverThisIsX86) {
    const std::vector<KernelIsa> kernels = availableKernels();
    EXPECT_TRUE(listed(kernels, KernelIsa::Scalar));
#if defined(__i386__) || defined(__x86_64__)
    EXPECT_TRUE(listed(kernels, KernelIsa::Sse2));
#endif
    // The list is in increasing enum order.
    EXPECT_TRUE(std::is_sorted(kernels.begin(), kernels.end()));
    // The best kernel is always one of those listed.
    EXPECT_TRUE(listed(kernels, bestRescaleKernel()));
}

TEST(KernelSelection, EveryListedKernelCanBeForcedAndOthersAreRefused) {
    const std::vector<KernelIsa> kernels = availableKernels();
    for (int i = 0; i < kKernelIsaCount; ++i) {
        const auto isa = static_cast<KernelIsa>(i);
        SCOPED_TRACE(kernelIsaName(isa));
        // Scalar is set first, so a refused kernel can be seen leaving Scalar active.
        ASSERT_TRUE(setRescaleKernel(KernelIsa::Scalar));
        if (listed(kernels, isa)) {
            EXPECT_TRUE(isKernelAvailable(isa));
            EXPECT_TRUE(setRescaleKernel(isa));
            EXPECT_EQ(activeRescaleKernel(), isa);
        } else {
            EXPECT_FALSE(isKernelAvailable(isa));
            EXPECT_FALSE(setRescaleKernel(isa));
            EXPECT_EQ(activeRescaleKernel(), KernelIsa::Scalar);
        }
    }
    // One past the last enum value is refused.
    EXPECT_FALSE(setRescaleKernel(static_cast<KernelIsa>(kKernelIsaCount)));
    // Leaves the best kernel active for the tests that follow.
    EXPECT_TRUE(setRescaleKernel(bestRescaleKernel()));
}

// Six pin buffers for a rescaler made from rescaler_core: 2.5 in [0, 10] onto [-5, 5].
struct SmallPins {
    static constexpr int kLength = 64;
    // One vector of kLength samples per pin. The vectors are never resized after assign, so the
    // pointers handed to the object stay valid.
    std::vector<float> storage[kRescalerPinCount];
    float* pointers[kRescalerPinCount] = {};
    SmallPins() {
        // Input 2.5, Low in 0, High in 10, Low out -5, High out 5, Output 0.
        const float values[kRescalerPinCount] = {2.5f, 0.0f, 10.0f, -5.0f, 5.0f, 0.0f};
        for (int pin = 0; pin < kRescalerPinCount; ++pin) {
            storage[pin].assign(kLength, values[pin]);
            pointers[pin] = storage[pin].data();
        }
    }
};

// The choice asks the processor, which is too slow for the audio thread: it is made when an
// object opens, and a block never makes it.
class KernelChoice : public ::testing::Test {
protected:
    // Each test starts with no choice made. TearDown asserts that the best kernel can be set
    // again.
    void SetUp() override { forgetRescaleKernelChoice(); }
    void TearDown() override { ASSERT_TRUE(setRescaleKernel(bestRescaleKernel())); }
};

TEST_F(KernelChoice, IsMadeWhenAnObjectOpensBeforeAnyBlock) {
    ASSERT_FALSE(rescaleKernelChosen());
    SmallPins pins;
    HostedRescaler host(pins.pointers, SmallPins::kLength);
    ASSERT_TRUE(host.valid()) << host.failure();
    EXPECT_TRUE(rescaleKernelChosen());
    EXPECT_EQ(activeRescaleKernel(), bestRescaleKernel());
}

TEST_F(KernelChoice, IsNotMadeByAProcessCall) {
    SmallPins pins;
    HostedRescaler host(pins.pointers, SmallPins::kLength);
    ASSERT_TRUE(host.valid()) << host.failure();
    // After forgetting, a process call neither makes a choice nor moves the kernel off Scalar.
    forgetRescaleKernelChoice();
    host.process(0, SmallPins::kLength);
    EXPECT_FALSE(rescaleKernelChosen());
    EXPECT_EQ(activeRescaleKernel(), KernelIsa::Scalar);
    // The block still ran, with the plain loop.
    EXPECT_EQ(pins.storage[kRescalerOutput].back(), -2.5f);
}

// A kernel set before two opens stays active after them, for each kernel this machine runs.
TEST_F(KernelChoice, AForcedChoiceOutlivesLaterOpens) {
    for (KernelIsa forced : availableKernels()) {
        SCOPED_TRACE(kernelIsaName(forced));
        forgetRescaleKernelChoice();
        ASSERT_TRUE(setRescaleKernel(forced));
        SmallPins pins;
        HostedRescaler first(pins.pointers, SmallPins::kLength);
        HostedRescaler second(pins.pointers, SmallPins::kLength);
        ASSERT_TRUE(first.valid() && second.valid());
        EXPECT_EQ(activeRescaleKernel(), forced);
    }
}

} // namespace
