// The kernel for AVX-512F: sixteen samples per step, clamped as floats with mask registers,
// mapped as two groups of eight doubles. Only these functions carry the AVX-512 target; the
// file is built with the baseline flags of the library.
#include "RescaleKernelVariants.h"

#if RESCALE_KERNEL_X86
#include <immintrin.h>

#define RESCALE_AVX512 __attribute__((target("avx512f")))

namespace {
constexpr int kLanes = 16;
constexpr int kHalf = kLanes / 2;
constexpr int kGroup = kRescaleCheckGroup;
static_assert(kGroup % kLanes == 0);
constexpr __mmask16 kAllLanes = 0xFFFF;
// The zero-masked forms with every lane selected compile to the plain instructions; GCC 12
// warns about the undefined source vector of the plain intrinsics.
constexpr __mmask8 kAllEight = 0xFF;

template <bool AddLowOut>
class Avx512Rescaler {
public:
    RESCALE_AVX512 explicit Avx512Rescaler(const RescaleFactors& f)
        : lowIn(_mm512_set1_ps(f.lowIn)), highIn(_mm512_set1_ps(f.highIn)),
          lowInWide(_mm512_set1_pd(f.lowIn)), inGain(_mm512_set1_pd(f.inGain)),
          tenth(_mm512_set1_pd(kTenth)), outGain(_mm512_set1_pd(f.outGain)),
          lowOut(_mm512_set1_pd(f.lowOut)) {}

    RESCALE_AVX512 void run(const float* in, float* out, int count, const RescaleFactors& f) const {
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
    // Ordered, quiet compares: set in the lanes with lo <= x <= hi, so never for NaN.
    RESCALE_AVX512 __mmask16 inRange(__m512 x) const {
        return _mm512_mask_cmp_ps_mask(_mm512_cmp_ps_mask(x, lowIn, _CMP_GE_OQ), x, highIn,
                                       _CMP_LE_OQ);
    }

    RESCALE_AVX512 bool groupInRange(const float* in) const {
        __mmask16 all = kAllLanes;
        for (int j = 0; j < kGroup; j += kLanes) all = all & inRange(_mm512_loadu_ps(in + j));
        return all == kAllLanes;
    }

    // Sixteen samples known to be in range; the halves are widened straight from memory.
    RESCALE_AVX512 void straight(const float* in, float* out) const {
        _mm256_storeu_ps(out, map(_mm256_loadu_ps(in)));
        _mm256_storeu_ps(out + kHalf, map(_mm256_loadu_ps(in + kHalf)));
    }

    RESCALE_AVX512 void clamped(const float* in, float* out) const {
        const __m512 x = _mm512_loadu_ps(in);
        // NaN is neither >= lo nor > hi, so it takes lo. Lower bound first: with lo > hi a
        // sample below lo and above hi becomes lo.
        const __mmask16 atLeastLow = _mm512_cmp_ps_mask(x, lowIn, _CMP_GE_OQ);
        const __mmask16 aboveHigh = _mm512_cmp_ps_mask(x, highIn, _CMP_GT_OQ);
        const __m512 c =
            _mm512_mask_blend_ps(atLeastLow, lowIn, _mm512_mask_blend_ps(aboveHigh, x, highIn));
        _mm256_storeu_ps(out, map(half<0>(c)));
        _mm256_storeu_ps(out + kHalf, map(half<1>(c)));
    }

    template <int Index>
    RESCALE_AVX512 static __m256 half(__m512 x) {
        return _mm256_castpd_ps(
            _mm512_maskz_extractf64x4_pd(kAllEight, _mm512_castps_pd(x), Index));
    }

    RESCALE_AVX512 __m256 map(__m256 x) const {
        __m512d y =
            _mm512_mul_pd(_mm512_sub_pd(_mm512_maskz_cvtps_pd(kAllEight, x), lowInWide), inGain);
        y = _mm512_mul_pd(y, tenth);
        y = _mm512_mul_pd(y, outGain);
        if constexpr (AddLowOut) y = _mm512_add_pd(y, lowOut);
        return _mm512_maskz_cvtpd_ps(kAllEight, y); // the one rounding to float
    }

    __m512 lowIn;
    __m512 highIn;
    __m512d lowInWide;
    __m512d inGain;
    __m512d tenth;
    __m512d outGain;
    __m512d lowOut;
};
} // namespace

RESCALE_KERNEL_ENTRY RESCALE_AVX512 void rescaleSamplesAvx512(const float* in, float* out,
                                                              int count, const RescaleFactors& f) {
    if (f.addLowOut) {
        Avx512Rescaler<true>(f).run(in, out, count, f);
    } else {
        Avx512Rescaler<false>(f).run(in, out, count, f);
    }
}
#endif
