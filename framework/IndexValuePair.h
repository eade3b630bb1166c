// The (index, value) arguments of a user-interface dispatch request, passed on by value.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ModuleAbi.h"

struct IndexValuePair {
    std::int32_t index; // the dispatch argument `index`
    std::int32_t value; // the dispatch argument `value`
};

#if MODULE_ABI_32BIT
static_assert(sizeof(IndexValuePair) == 2 * 4);
static_assert(offsetof(IndexValuePair, index) == 0 * 4);
static_assert(offsetof(IndexValuePair, value) == 1 * 4);
#endif
