// The kernel for AVX2: eight samples per step, clamped as floats, mapped as two groups of four
// doubles. Only these functions carry the AVX2 target; the file is built with the baseline
// flags of the library.
#include "RescaleKernelVariants.h"

#if RESCALE_KERNEL_X86
#include <immintrin.h>

#define RESCALE_AVX2 __attribute__((target("avx2")))

namespace {
constexpr int kLanes = 8;
constexpr int kHalf = kLanes / 2;
// Samples checked before choosing the straight or the clamping path: long enough that the
// choice is rarely mispredicted when clamped samples are scattered, short enough that a clamped
// sample sends few others down the slower path. Deciding per step, or selecting in every step,
// was slower on fresh blocks with scattered clamps: mispredictions or blends cost more.
constexpr int kGroup = 64;
static_assert(kGroup % kLanes == 0);

template <bool AddLowOut>
class Avx2Rescaler {
public:
    RESCALE_AVX2 explicit Avx2Rescaler(const RescaleFactors& f)
        : lowIn(_mm256_set1_ps(f.lowIn)), highIn(_mm256_set1_ps(f.highIn)),
          lowInWide(_mm256_set1_pd(f.lowIn)), inGain(_mm256_set1_pd(f.inGain)),
          tenth(_mm256_set1_pd(kTenth)), outGain(_mm256_set1_pd(f.outGain)),
          lowOut(_mm256_set1_pd(f.lowOut)) {}

    RESCALE_AVX2 void run(const float* in, float* out, int count, const RescaleFactors& f) const {
        int i = 0;
        for (; i + kGroup <= count; i += kGroup) {
            if (groupInRange(in + i)) [[likely]] {
                for (int j = 0; j < kGroup; j += kLanes) straight(in + i + j, out + i + j);
            } else {
                for (int j = 0; j < kGroup; j += kLanes) clamped(in + i + j, out + i + j);
            }
        }
        for (; i + kLanes <= count; i += kLanes) clamped(in + i, out + i);
        // The last few samples, one at a time in the reference order.
        if (i < count) rescaleSamplesScalar(in + i, out + i, count - i, f);
    }

private:
    // All-ones in the lanes that need clamping: below lo, NaN, or above hi.
    RESCALE_AVX2 __m256 outside(__m256 x) const {
        return _mm256_or_ps(_mm256_cmp_ps(x, lowIn, _CMP_NGE_UQ),
                            _mm256_cmp_ps(x, highIn, _CMP_GT_OQ));
    }

    RESCALE_AVX2 bool groupInRange(const float* in) const {
        __m256 any = _mm256_setzero_ps();
        for (int j = 0; j < kGroup; j += kLanes)
            any = _mm256_or_ps(any, outside(_mm256_loadu_ps(in + j)));
        return _mm256_testz_ps(any, any) != 0;
    }

    // Eight samples known to be in range; the halves are widened straight from memory.
    RESCALE_AVX2 void straight(const float* in, float* out) const {
        _mm_storeu_ps(out, map(_mm_loadu_ps(in)));
        _mm_storeu_ps(out + kHalf, map(_mm_loadu_ps(in + kHalf)));
    }

    RESCALE_AVX2 void clamped(const float* in, float* out) const {
        const __m256 x = _mm256_loadu_ps(in);
        // Ordered, quiet compares: NaN is neither >= lo nor > hi, so it takes lo. Lower bound
        // first: with lo > hi a sample below lo and above hi becomes lo.
        const __m256 atLeastLow = _mm256_cmp_ps(x, lowIn, _CMP_GE_OQ);
        const __m256 aboveHigh = _mm256_cmp_ps(x, highIn, _CMP_GT_OQ);
        const __m256 c =
            _mm256_blendv_ps(lowIn, _mm256_blendv_ps(x, highIn, aboveHigh), atLeastLow);
        _mm_storeu_ps(out, map(_mm256_castps256_ps128(c)));
        _mm_storeu_ps(out + kHalf, map(_mm256_extractf128_ps(c, 1)));
    }

    RESCALE_AVX2 __m128 map(__m128 x) const {
        __m256d y = _mm256_mul_pd(_mm256_sub_pd(_mm256_cvtps_pd(x), lowInWide), inGain);
        y = _mm256_mul_pd(y, tenth);
        y = _mm256_mul_pd(y, outGain);
        if constexpr (AddLowOut) y = _mm256_add_pd(y, lowOut);
        return _mm256_cvtpd_ps(y); // the one rounding to float
    }

    __m256 lowIn;
    __m256 highIn;
    __m256d lowInWide;
    __m256d inGain;
    __m256d tenth;
    __m256d outGain;
    __m256d lowOut;
};
} // namespace

RESCALE_KERNEL_ENTRY RESCALE_AVX2 void rescaleSamplesAvx2(const float* in, float* out, int count,
                                                          const RescaleFactors& f) {
    if (f.addLowOut) {
        Avx2Rescaler<true>(f).run(in, out, count, f);
    } else {
        Avx2Rescaler<false>(f).run(in, out, count, f);
    }
}
#endif
