// The kernel for AVX-512F: sixteen samples per step, mapped as two groups of eight doubles.
// Only these functions carry the AVX-512 target; the file is built with the baseline flags of
// the library.
#include "RescaleKernelVariants.h"

#if RESCALE_KERNEL_X86
#include <immintrin.h>

#define RESCALE_AVX512 __attribute__((target("avx512f")))

namespace {
constexpr int kLanes = 16;
constexpr int kHalf = kLanes / 2;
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
          lowOut(_mm512_set1_pd(f.lowOut)), lowInResult(_mm512_set1_ps(f.lowInResult)),
          highInResult(_mm512_set1_ps(f.highInResult)) {}

    RESCALE_AVX512 void run(const float* in, float* out, int count, const RescaleFactors& f) const {
        int i = 0;
        for (; i + kLanes <= count; i += kLanes) step(in + i, out + i);
        // The last few samples, one at a time in the reference order.
        if (i < count) rescaleSamplesScalar(in + i, out + i, count - i, f);
    }

private:
    // Every sample is mapped as it is, then the ones outside the range are overwritten with
    // their bound's result through the compare masks: no branch and no second pass, so a step
    // with samples to clamp costs no more than one without.
    RESCALE_AVX512 void step(const float* in, float* out) const {
        const __m512 x = _mm512_loadu_ps(in);
        // Ordered, quiet compares: NaN is not >= lo, so it is below; nor is it > hi.
        const __mmask16 below = _mm512_cmp_ps_mask(x, lowIn, _CMP_NGE_UQ);
        const __mmask16 above = _mm512_cmp_ps_mask(x, highIn, _CMP_GT_OQ);
        _mm256_storeu_ps(out, map(_mm256_loadu_ps(in)));
        _mm256_storeu_ps(out + kHalf, map(_mm256_loadu_ps(in + kHalf)));
        // Lower bound last: with lo > hi a sample below lo and above hi becomes lo.
        _mm512_mask_storeu_ps(out, above, highInResult);
        _mm512_mask_storeu_ps(out, below, lowInResult);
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
    __m512 lowInResult;
    __m512 highInResult;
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
