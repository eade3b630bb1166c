// The kernel for SSE2, the baseline of the 32-bit library: four samples per step, clamped as
// floats, mapped as two pairs of doubles.
#include "RescaleKernelVariants.h"

#if RESCALE_KERNEL_X86
#include <emmintrin.h>

namespace {
constexpr int kLanes = 4;
constexpr int kHalf = kLanes / 2;

// mask ? a : b, lane by lane.
inline __m128 select(__m128 mask, __m128 a, __m128 b) {
    return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
}

// Two floats from memory, widened (the buffers are only float-aligned).
inline __m128d widenPair(const float* p) {
    return _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadu_si64(p)));
}

// Two floats in the low lanes to memory, without a shuffle to join them first.
inline void storePair(float* p, __m128 pair) { _mm_storeu_si64(p, _mm_castps_si128(pair)); }

template <bool AddLowOut>
class Sse2Rescaler {
public:
    explicit Sse2Rescaler(const RescaleFactors& f)
        : lowIn(_mm_set1_ps(f.lowIn)), highIn(_mm_set1_ps(f.highIn)),
          lowInWide(_mm_set1_pd(f.lowIn)), inGain(_mm_set1_pd(f.inGain)),
          tenth(_mm_set1_pd(kTenth)), outGain(_mm_set1_pd(f.outGain)),
          lowOut(_mm_set1_pd(f.lowOut)) {}

    void run(const float* in, float* out, int count, const RescaleFactors& f) const {
        int i = 0;
        // Each step decides on its own from its range check, and a step with samples to clamp
        // selects them with the check's masks. Without blend instructions the select costs
        // more than an occasional misprediction, so a longer check would not pay here.
        for (; i + kLanes <= count; i += kLanes) {
            const __m128 x = _mm_loadu_ps(in + i);
            // Ordered compares in the complement: NaN is not >= lo, so it is below; nor is
            // it > hi.
            const __m128 below = _mm_cmpnge_ps(x, lowIn);
            const __m128 above = _mm_cmpgt_ps(x, highIn);
            if (_mm_movemask_ps(_mm_or_ps(below, above)) == 0) [[likely]] {
                straight(in + i, out + i);
            } else {
                clamped(x, below, above, out + i);
            }
        }
        // The last few samples, one at a time in the reference order.
        if (i < count) rescaleSamplesScalar(in + i, out + i, count - i, f);
    }

private:
    // Four samples known to be in range; each pair is widened straight from memory.
    void straight(const float* in, float* out) const {
        storePair(out, map(widenPair(in)));
        storePair(out + kHalf, map(widenPair(in + kHalf)));
    }

    void clamped(__m128 x, __m128 below, __m128 above, float* out) const {
        // Lower bound last: with lo > hi a sample below lo and above hi becomes lo.
        const __m128 c = select(below, lowIn, select(above, highIn, x));
        storePair(out, map(_mm_cvtps_pd(c)));
        storePair(out + kHalf, map(_mm_cvtps_pd(_mm_movehl_ps(c, c))));
    }

    // Two samples; the result sits in the two low lanes.
    __m128 map(__m128d x) const {
        __m128d y = _mm_mul_pd(_mm_sub_pd(x, lowInWide), inGain);
        y = _mm_mul_pd(y, tenth);
        y = _mm_mul_pd(y, outGain);
        if constexpr (AddLowOut) y = _mm_add_pd(y, lowOut);
        return _mm_cvtpd_ps(y); // the one rounding to float
    }

    __m128 lowIn;
    __m128 highIn;
    __m128d lowInWide;
    __m128d inGain;
    __m128d tenth;
    __m128d outGain;
    __m128d lowOut;
};
} // namespace

RESCALE_KERNEL_ENTRY void rescaleSamplesSse2(const float* in, float* out, int count,
                                             const RescaleFactors& f) {
    if (f.addLowOut) {
        Sse2Rescaler<true>(f).run(in, out, count, f);
    } else {
        Sse2Rescaler<false>(f).run(in, out, count, f);
    }
}
#endif
