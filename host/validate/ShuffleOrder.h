// Fisher-Yates with the validator's seeded generator: the same seed, the same order.
#pragma once

#include <utility>
#include <vector>

#include "SeededRandom.h"

namespace host {

template <class T>
void shuffle(std::vector<T>& items, SeededRandom& random) {
    for (int i = static_cast<int>(items.size()) - 1; i > 0; --i) {
        std::swap(items[static_cast<std::size_t>(i)], items[static_cast<std::size_t>(random.below(i + 1))]);
    }
}

} // namespace host
