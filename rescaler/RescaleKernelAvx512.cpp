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

struct Avx512Factors {
    RESCALE_AVX512 explicit Avx512Factors(const RescaleVectors& v)
        : lowIn(_mm512_load_ps(v.lowIn)), highIn(_mm512_load_ps(v.highIn)),
          lowInResult(_mm512_load_ps(v.lowInResult)),
          highInResult(_mm512_load_ps(v.highInResult)), lowInWide(_mm512_load_pd(v.lowInWide)),
          inGain(_mm512_load_pd(v.inGain)), tenth(_mm512_load_pd(v.tenth)),
          outGain(_mm512_load_pd(v.outGain)), lowOut(_mm512_load_pd(v.lowOut)) {}
    __m512 lowIn;
    __m512 highIn;
    __m512 lowInResult;
    __m512 highInResult;
    __m512d lowInWide;
    __m512d inGain;
    __m512d tenth;
    __m512d outGain;
    __m512d lowOut;
};

template <bool AddLowOut>
class Avx512Rescaler {
public:
    RESCALE_AVX512 explicit Avx512Rescaler(const RescaleVectors& lanes) : v(lanes), held(lanes) {}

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
        const __mmask16 below = _mm512_cmp_ps_mask(x, lowIn(), _CMP_NGE_UQ);
        const __mmask16 above = _mm512_cmp_ps_mask(x, highIn(), _CMP_GT_OQ);
        _mm256_storeu_ps(out, map(_mm256_loadu_ps(in)));
        _mm256_storeu_ps(out + kHalf, map(_mm256_loadu_ps(in + kHalf)));
        // Lower bound last: with lo > hi a sample below lo and above hi becomes lo.
        _mm512_mask_storeu_ps(out, above, highInResult());
        _mm512_mask_storeu_ps(out, below, lowInResult());
    }

    // The last 1 to 15 samples as one step whose loads and stores are masked to them: lanes
    // masked off are neither read (no fault past the block) nor written. The upper half is
    // mapped only when it holds samples.
    RESCALE_AVX512 void partialStep(const float* in, float* out, int n) const {
        const auto inside = static_cast<__mmask16>((1u << n) - 1u);
        const __m512 x = _mm512_maskz_loadu_ps(inside, in);
        const __mmask16 below =
            _mm512_mask_cmp_ps_mask(inside, x, lowIn(), _CMP_NGE_UQ);
        const __mmask16 above =
            _mm512_mask_cmp_ps_mask(inside, x, highIn(), _CMP_GT_OQ);
        __m512d y = _mm512_maskz_insertf64x4(kAllEight, _mm512_setzero_pd(), mapHalf<0>(x), 0);
        if (n > kHalf) y = _mm512_maskz_insertf64x4(kAllEight, y, mapHalf<1>(x), 1);
        // Lower bound last, as in step.
        __m512 result =
            _mm512_mask_mov_ps(_mm512_castpd_ps(y), above, highInResult());
        result = _mm512_mask_mov_ps(result, below, lowInResult());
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
        __m512d y = _mm512_sub_pd(_mm512_maskz_cvtps_pd(kAllEight, x), lowInWide());
        y = _mm512_mul_pd(y, inGain());
        y = _mm512_mul_pd(y, tenth());
        y = _mm512_mul_pd(y, outGain());
        if constexpr (AddLowOut) y = _mm512_add_pd(y, lowOut());
        return _mm512_maskz_cvtpd_ps(kAllEight, y); // the one rounding to float
    }

    // Each factor: the copy made for the call; in the 32-bit build the range compares read their
    // bounds from the object's vectors instead (kClampFactorsInRegisters), which leaves exactly
    // the eight registers the loop needs. The bounds' results stay copies: a masked store takes
    // its data from a register.
    RESCALE_AVX512 static __m512 pick(__m512 copy, const float* lanes) {
        if constexpr (kClampFactorsInRegisters) return copy;
        return _mm512_load_ps(lanes);
    }
    RESCALE_AVX512 static __m512d pick(__m512d copy, const double*) { return copy; }
    RESCALE_AVX512 __m512 lowIn() const { return pick(held.lowIn, v.lowIn); }
    RESCALE_AVX512 __m512 highIn() const { return pick(held.highIn, v.highIn); }
    RESCALE_AVX512 __m512 lowInResult() const { return held.lowInResult; }
    RESCALE_AVX512 __m512 highInResult() const { return held.highInResult; }
    RESCALE_AVX512 __m512d lowInWide() const { return pick(held.lowInWide, v.lowInWide); }
    RESCALE_AVX512 __m512d inGain() const { return pick(held.inGain, v.inGain); }
    RESCALE_AVX512 __m512d tenth() const { return pick(held.tenth, v.tenth); }
    RESCALE_AVX512 __m512d outGain() const { return pick(held.outGain, v.outGain); }
    RESCALE_AVX512 __m512d lowOut() const { return pick(held.lowOut, v.lowOut); }

    const RescaleVectors& v;
    const Avx512Factors held;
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
