/*
 * Collects timings with their running minimum and sum, and compares minima to judge a slowdown.
 */
#include "QuietTiming.h"

#include <algorithm>

namespace host {

void QuietTiming::add(double seconds) {
    timings.push_back(seconds);
    best = std::min(best, seconds);
    sum += seconds;
}

bool QuietTiming::quiet() const {
    // Example: fastest 1.0 and timings 1.0, 1.2, 1.24, 1.3 give three at or below 1.25, so the
    // fastest is quiet; 1.0 and 1.3 alone would not be.
    const auto agreeing = std::count_if(timings.begin(), timings.end(),
                                        [this](double seconds) { return seconds <= best * kAgreement; });
    return agreeing >= kAgreeing;
}

double plainPenalty(const QuietTiming& plainFast, const QuietTiming& plainSlow) {
    return std::max(1.0, plainSlow.fastest() / plainFast.fastest());
}

SlowdownVerdict judgeSlowdown(const QuietTiming& fast, const QuietTiming& slow, const QuietTiming& plainFast,
                              const QuietTiming& plainSlow, double limit) {
    // Example: limit 2 and a plain penalty of 1.25 make the answer Beyond only when slow/fast
    // exceeds 2.5.
    const bool beyond = slow.fastest() / fast.fastest() > limit * plainPenalty(plainFast, plainSlow);
    if (beyond) return slow.quiet() && plainFast.quiet() ? SlowdownVerdict::Beyond : SlowdownVerdict::NotQuiet;
    return fast.quiet() && plainSlow.quiet() ? SlowdownVerdict::Within : SlowdownVerdict::NotQuiet;
}

} // namespace host
