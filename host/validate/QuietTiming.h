// Timings on a machine that other work cuts into. Such work only ever makes a timing longer, so
// the fastest of many is the best estimate of what a thing costs; it is trusted (quiet) once
// other timings come close to it, because two interrupted timings seldom lose the same time.
#pragma once

#include <vector>

namespace host {

class QuietTiming {
public:
    // Timings within this factor of the fastest agree with it; counting the fastest itself,
    // this many of them make it quiet.
    static constexpr double kAgreement = 1.25;
    static constexpr int kAgreeing = 3;

    void add(double seconds);
    // A huge number before the first timing.
    double fastest() const { return best; }
    int count() const { return static_cast<int>(timings.size()); }
    double total() const { return sum; }
    bool quiet() const;

private:
    std::vector<double> timings;
    double best = 1e300;
    double sum = 0.0;
};

// Whether a thing is more than `limit` times slower than another, allowing also what the
// processor itself charges for the same change on a plain loop (`plainSlow` against
// `plainFast`, counted as at least 1). A timing that came out too long can only push the
// answer one way, so each answer needs quiet timings only of the sides that could have
// pushed toward it: a pass needs `fast` and `plainSlow` quiet, a failure `slow` and `plainFast`.
enum class SlowdownVerdict { Within, Beyond, NotQuiet };
SlowdownVerdict judgeSlowdown(const QuietTiming& fast, const QuietTiming& slow, const QuietTiming& plainFast,
                              const QuietTiming& plainSlow, double limit);
// plainSlow / plainFast, at least 1.
double plainPenalty(const QuietTiming& plainFast, const QuietTiming& plainSlow);

} // namespace host
