// Choosing and forcing the rescale kernel: what the differential test relies on to reach every
// instruction set.
#include <gtest/gtest.h>

#include <algorithm>

#include "rescaler/KernelSelection.h"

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
    EXPECT_TRUE(std::is_sorted(kernels.begin(), kernels.end()));
    EXPECT_TRUE(listed(kernels, bestRescaleKernel()));
}

TEST(KernelSelection, EveryListedKernelCanBeForcedAndOthersAreRefused) {
    const std::vector<KernelIsa> kernels = availableKernels();
    for (int i = 0; i < kKernelIsaCount; ++i) {
        const auto isa = static_cast<KernelIsa>(i);
        SCOPED_TRACE(kernelIsaName(isa));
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
    EXPECT_FALSE(setRescaleKernel(static_cast<KernelIsa>(kKernelIsaCount)));
    EXPECT_TRUE(setRescaleKernel(bestRescaleKernel()));
}

} // namespace
