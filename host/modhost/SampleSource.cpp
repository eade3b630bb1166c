/*
 * Serves recorded samples by index, giving silence for any index below zero or at or past
 * length().
 */
#include "SampleSource.h"

#include <algorithm>

namespace host {

void RecordedSamples::fill(std::int64_t first, std::span<float> out) const {
    for (std::size_t i = 0; i < out.size(); ++i) {
        const std::int64_t at = first + static_cast<std::int64_t>(i);
        out[i] = at >= 0 && at < length() ? data[static_cast<std::size_t>(at)] : 0.0f;
    }
}

} // namespace host
