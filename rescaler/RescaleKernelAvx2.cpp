// The kernel for AVX2: eight samples per step, mapped as two groups of four doubles, then
// clamped by selecting the bounds' results. Only these functions carry the AVX2 target; the
// file is built with the baseline flags of the library.
#include "RescaleKernelVariants.h"

#include <cstdint>

#if RESCALE_KERNEL_X86
#include <immintrin.h>

#define RESCALE_AVX2 __attribute__((target("avx2")))

namespace {
constexpr int kLanes = 8;
constexpr int kHalf = kLanes / 2;

// All-ones then zeros: the mask of the first n lanes starts at kFirstLanes + kLanes - n.
alignas(64) constexpr std::int32_t kFirstLanes[2 * kLanes] = {-1, -1, -1, -1, -1, -1, -1, -1,
                                                              0,  0,  0,  0,  0,  0,  0,  0};

struct Avx2Factors {
    RESCALE_AVX2 explicit Avx2Factors(const RescaleVectors& v)
        : lowIn(_mm256_load_ps(v.lowIn)), highIn(_mm256_load_ps(v.highIn)),
          lowInResult(_mm256_load_ps(v.lowInResult)),
          highInResult(_mm256_load_ps(v.highInResult)), lowInWide(_mm256_load_pd(v.lowInWide)),
          inGain(_mm256_load_pd(v.inGain)), tenth(_mm256_load_pd(v.tenth)),
          outGain(_mm256_load_pd(v.outGain)), lowOut(_mm256_load_pd(v.lowOut)) {}
    __m256 lowIn;
    __m256 highIn;
    __m256 lowInResult;
    __m256 highInResult;
    __m256d lowInWide;
    __m256d inGain;
    __m256d tenth;
    __m256d outGain;
    __m256d lowOut;
};

template <bool AddLowOut>
class Avx2Rescaler {
public:
    RESCALE_AVX2 explicit Avx2Rescaler(const RescaleVectors& lanes) : v(lanes), held(lanes) {}

    RESCALE_AVX2 void run(const float* in, float* out, int count) const {
        int i = 0;
        for (; i + kLanes <= count; i += kLanes) step(in + i, out + i);
        if (i < count) partialStep(in + i, out + i, count - i);
    }

private:
    // Eight samples; the halves are widened straight from memory.
    RESCALE_AVX2 void step(const float* in, float* out) const {
        const __m256 mapped = _mm256_set_m128(map(_mm_loadu_ps(in + kHalf)), map(_mm_loadu_ps(in)));
        _mm256_storeu_ps(out, clamp(_mm256_loadu_ps(in), mapped));
    }

    // The last 1 to 7 samples as one step whose loads and stores are masked to them: lanes
    // masked off are neither read (no fault past the block) nor written. The upper half is
    // mapped only when it holds samples.
    RESCALE_AVX2 void partialStep(const float* in, float* out, int n) const {
        const __m256i inside =
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kFirstLanes + kLanes - n));
        const __m256 x = _mm256_maskload_ps(in, inside);
        __m256 mapped = _mm256_zextps128_ps256(map(_mm256_castps256_ps128(x)));
        if (n > kHalf) mapped = _mm256_insertf128_ps(mapped, map(_mm256_extractf128_ps(x, 1)), 1);
        _mm256_maskstore_ps(out, inside, clamp(x, mapped));
    }

    // Every sample was mapped as it is; the ones outside the range take their bound's result,
    // selected by the range compares. No branch on the samples: with scattered clamps a branch
    // per group of samples mispredicts or sends most groups down a slower path.
    RESCALE_AVX2 __m256 clamp(__m256 x, __m256 mapped) const {
        // Ordered, quiet compares: NaN is not >= lo, so it is below; nor is it > hi.
        const __m256 below = _mm256_cmp_ps(x, lowIn(), _CMP_NGE_UQ);
        const __m256 above = _mm256_cmp_ps(x, highIn(), _CMP_GT_OQ);
        // Lower bound last: with lo > hi a sample below lo and above hi becomes lo.
        const __m256 y = _mm256_blendv_ps(mapped, highInResult(), above);
        return _mm256_blendv_ps(y, lowInResult(), below);
    }

    RESCALE_AVX2 __m128 map(__m128 x) const {
        __m256d y = _mm256_sub_pd(_mm256_cvtps_pd(x), lowInWide());
        y = _mm256_mul_pd(y, inGain());
        y = _mm256_mul_pd(y, tenth());
        y = _mm256_mul_pd(y, outGain());
        if constexpr (AddLowOut) y = _mm256_add_pd(y, lowOut());
        return _mm256_cvtpd_ps(y); // the one rounding to float
    }

    // Each factor: the copy made for the call; in the 32-bit build the clamp's factors are read
    // from the object's vectors where they are used instead (kClampFactorsInRegisters).
    RESCALE_AVX2 static __m256 pick(__m256 copy, const float* lanes) {
        if constexpr (kClampFactorsInRegisters) return copy;
        return _mm256_load_ps(lanes);
    }
    RESCALE_AVX2 static __m256d pick(__m256d copy, const double*) { return copy; }
    RESCALE_AVX2 __m256 lowIn() const { return pick(held.lowIn, v.lowIn); }
    RESCALE_AVX2 __m256 highIn() const { return pick(held.highIn, v.highIn); }
    RESCALE_AVX2 __m256 lowInResult() const { return pick(held.lowInResult, v.lowInResult); }
    RESCALE_AVX2 __m256 highInResult() const { return pick(held.highInResult, v.highInResult); }
    RESCALE_AVX2 __m256d lowInWide() const { return pick(held.lowInWide, v.lowInWide); }
    RESCALE_AVX2 __m256d inGain() const { return pick(held.inGain, v.inGain); }
    RESCALE_AVX2 __m256d tenth() const { return pick(held.tenth, v.tenth); }
    RESCALE_AVX2 __m256d outGain() const { return pick(held.outGain, v.outGain); }
    RESCALE_AVX2 __m256d lowOut() const { return pick(held.lowOut, v.lowOut); }

    const RescaleVectors& v;
    const Avx2Factors held;
};
} // namespace

RESCALE_KERNEL_ENTRY RESCALE_AVX2 void rescaleSamplesAvx2(const float* in, float* out, int count,
                                                          const RescaleFactors& f) {
    if (f.addLowOut) {
        Avx2Rescaler<true>(f.lanes).run(in, out, count);
    } else {
        Avx2Rescaler<false>(f.lanes).run(in, out, count);
    }
}
#endif
