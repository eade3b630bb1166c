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

// The factors are read from the object's vectors where they are used, not copied: the 32-bit
// build would spill the copies.
template <bool AddLowOut>
class Avx512Rescaler {
public:
    explicit Avx512Rescaler(const RescaleVectors& lanes) : v(lanes) {}

    RESCALE_AVX512 void run(const float* in, float* out, int count) const {
        int i = 0;
        for (; i + kLanes <= count; i += kLanes) step(in + i, out + i);
        if (i < count) partialStep(in + i, out + i, count - i);
    }

private:
    // Every sample is mapped as it is, then the ones outside the range are overwritten with
    // their bound's result through the compare masks: no branch and no second pass, so a step
    // with samples to clamp costs no more than one without.
    RESCALE_AVX512 void step(const float* in, float* out) const {
        const __m512 x = _mm512_loadu_ps(in);
        // Ordered, quiet compares: NaN is not >= lo, so it is below; nor is it > hi.
        const __mmask16 below = _mm512_cmp_ps_mask(x, _mm512_load_ps(v.lowIn), _CMP_NGE_UQ);
        const __mmask16 above = _mm512_cmp_ps_mask(x, _mm512_load_ps(v.highIn), _CMP_GT_OQ);
        _mm256_storeu_ps(out, map(_mm256_loadu_ps(in)));
        _mm256_storeu_ps(out + kHalf, map(_mm256_loadu_ps(in + kHalf)));
        // Lower bound last: with lo > hi a sample below lo and above hi becomes lo.
        _mm512_mask_storeu_ps(out, above, _mm512_load_ps(v.highInResult));
        _mm512_mask_storeu_ps(out, below, _mm512_load_ps(v.lowInResult));
    }

    // The last 1 to 15 samples as one step whose loads and stores are masked to them: lanes
    // masked off are neither read (no fault past the block) nor written. The upper half is
    // mapped only when it holds samples.
    RESCALE_AVX512 void partialStep(const float* in, float* out, int n) const {
        const auto inside = static_cast<__mmask16>((1u << n) - 1u);
        const __m512 x = _mm512_maskz_loadu_ps(inside, in);
        const __mmask16 below =
            _mm512_mask_cmp_ps_mask(inside, x, _mm512_load_ps(v.lowIn), _CMP_NGE_UQ);
        const __mmask16 above =
            _mm512_mask_cmp_ps_mask(inside, x, _mm512_load_ps(v.highIn), _CMP_GT_OQ);
        __m512d y = _mm512_maskz_insertf64x4(kAllEight, _mm512_setzero_pd(), mapHalf<0>(x), 0);
        if (n > kHalf) y = _mm512_maskz_insertf64x4(kAllEight, y, mapHalf<1>(x), 1);
        // Lower bound last, as in step.
        __m512 result =
            _mm512_mask_mov_ps(_mm512_castpd_ps(y), above, _mm512_load_ps(v.highInResult));
        result = _mm512_mask_mov_ps(result, below, _mm512_load_ps(v.lowInResult));
        _mm512_mask_storeu_ps(out, inside, result);
    }

    // Half `which` of x mapped, as four doubles' worth of bits for the insert. (The masked forms
    // again: the plain extract and insert have undefined sources in GCC 12.)
    template <int Which>
    RESCALE_AVX512 __m256d mapHalf(__m512 x) const {
        const __m256d half = _mm512_maskz_extractf64x4_pd(kAllEight, _mm512_castps_pd(x), Which);
        return _mm256_castps_pd(map(_mm256_castpd_ps(half)));
    }

    RESCALE_AVX512 __m256 map(__m256 x) const {
        __m512d y = _mm512_sub_pd(_mm512_maskz_cvtps_pd(kAllEight, x), _mm512_load_pd(v.lowInWide));
        y = _mm512_mul_pd(y, _mm512_load_pd(v.inGain));
        y = _mm512_mul_pd(y, _mm512_load_pd(v.tenth));
        y = _mm512_mul_pd(y, _mm512_load_pd(v.outGain));
        if constexpr (AddLowOut) y = _mm512_add_pd(y, _mm512_load_pd(v.lowOut));
        return _mm512_maskz_cvtpd_ps(kAllEight, y); // the one rounding to float
    }

    const RescaleVectors& v;
};
} // namespace

RESCALE_KERNEL_ENTRY RESCALE_AVX512 void rescaleSamplesAvx512(const float* in, float* out,
                                                              int count, const RescaleFactors& f) {
    if (f.addLowOut) {
        Avx512Rescaler<true>(f.lanes).run(in, out, count);
    } else {
        Avx512Rescaler<false>(f.lanes).run(in, out, count);
    }
}
#endif
