// Counts every operator new in the test program, to prove the per-block path allocates nothing.
#pragma once

#include <cstddef>

namespace rescalertest {
std::size_t allocationCount();
} // namespace rescalertest
