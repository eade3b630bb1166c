// The kernel for SSE2, the baseline of the 32-bit library: four samples per step, mapped as two
// pairs of doubles, then clamped by selecting the bounds' results.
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

struct Sse2Factors {
    explicit Sse2Factors(const RescaleVectors& v)
        : lowIn(_mm_load_ps(v.lowIn)), highIn(_mm_load_ps(v.highIn)),
          lowInResult(_mm_load_ps(v.lowInResult)), highInResult(_mm_load_ps(v.highInResult)),
          lowInWide(_mm_load_pd(v.lowInWide)), inGain(_mm_load_pd(v.inGain)),
          tenth(_mm_load_pd(v.tenth)), outGain(_mm_load_pd(v.outGain)),
          lowOut(_mm_load_pd(v.lowOut)) {}
    __m128 lowIn;
    __m128 highIn;
    __m128 lowInResult;
    __m128 highInResult;
    __m128d lowInWide;
    __m128d inGain;
    __m128d tenth;
    __m128d outGain;
    __m128d lowOut;
};

template <bool AddLowOut>
class Sse2Rescaler {
public:
    explicit Sse2Rescaler(const RescaleVectors& lanes) : v(lanes), held(lanes) {}

    void run(const float* in, float* out, int count) const {
        int i = 0;
        for (; i + kLanes <= count; i += kLanes) step(in + i, out + i);
        if (i < count) partialStep(in + i, out + i, count - i);
    }

private:
    // Four samples; each pair is widened straight from memory.
    void step(const float* in, float* out) const {
        const __m128 mapped = _mm_movelh_ps(map(widenPair(in)), map(widenPair(in + kHalf)));
        _mm_storeu_ps(out, clamp(_mm_loadu_ps(in), mapped));
    }

    // The last 1 to 3 samples as one step: SSE2 has no masked loads or stores, so they are
    // read and written as a pair and a single, never past the block.
    void partialStep(const float* in, float* out, int n) const {
        const bool pair = n >= kHalf;
        const bool third = n > kHalf;
        __m128 x = pair ? _mm_castsi128_ps(_mm_loadu_si64(in)) : _mm_load_ss(in);
        if (third) x = _mm_movelh_ps(x, _mm_load_ss(in + kHalf));
        __m128 mapped = map(_mm_cvtps_pd(x));
        if (third) mapped = _mm_movelh_ps(mapped, map(_mm_cvtps_pd(_mm_movehl_ps(x, x))));
        const __m128 y = clamp(x, mapped);
        if (pair) {
            storePair(out, y);
        } else {
            _mm_store_ss(out, y);
        }
        if (third) _mm_store_ss(out + kHalf, _mm_movehl_ps(y, y));
    }

    // Every sample was mapped as it is; the ones outside the range take their bound's result,
    // selected by the range compares. No branch on the samples: with scattered clamps a branch
    // per step mispredicts on fresh blocks.
    __m128 clamp(__m128 x, __m128 mapped) const {
        // Ordered compares in the complement: NaN is not >= lo, so it is below; nor is it > hi.
        const __m128 below = _mm_cmpnge_ps(x, lowIn());
        const __m128 above = _mm_cmpgt_ps(x, highIn());
        // Lower bound last: with lo > hi a sample below lo and above hi becomes lo.
        const __m128 y = select(above, highInResult(), mapped);
        return select(below, lowInResult(), y);
    }

    // Two samples; the result sits in the two low lanes.
    __m128 map(__m128d x) const {
        __m128d y = _mm_sub_pd(x, lowInWide());
        y = _mm_mul_pd(y, inGain());
        y = _mm_mul_pd(y, tenth());
        y = _mm_mul_pd(y, outGain());
        if constexpr (AddLowOut) y = _mm_add_pd(y, lowOut());
        return _mm_cvtpd_ps(y); // the one rounding to float
    }

    // Each factor: the copy made for the call; in the 32-bit build the clamp's factors are read
    // from the object's vectors where they are used instead (kClampFactorsInRegisters).
    static __m128 pick(__m128 copy, const float* lanes) {
        if constexpr (kClampFactorsInRegisters) return copy;
        return _mm_load_ps(lanes);
    }
    static __m128d pick(__m128d copy, const double*) { return copy; }
    __m128 lowIn() const { return pick(held.lowIn, v.lowIn); }
    __m128 highIn() const { return pick(held.highIn, v.highIn); }
    __m128 lowInResult() const { return pick(held.lowInResult, v.lowInResult); }
    __m128 highInResult() const { return pick(held.highInResult, v.highInResult); }
    __m128d lowInWide() const { return pick(held.lowInWide, v.lowInWide); }
    __m128d inGain() const { return pick(held.inGain, v.inGain); }
    __m128d tenth() const { return pick(held.tenth, v.tenth); }
    __m128d outGain() const { return pick(held.outGain, v.outGain); }
    __m128d lowOut() const { return pick(held.lowOut, v.lowOut); }

    const RescaleVectors& v;
    const Sse2Factors held;
};
} // namespace

RESCALE_KERNEL_ENTRY void rescaleSamplesSse2(const float* in, float* out, int count,
                                             const RescaleFactors& f) {
    if (f.addLowOut) {
        Sse2Rescaler<true>(f.lanes).run(in, out, count);
    } else {
        Sse2Rescaler<false>(f.lanes).run(in, out, count);
    }
}
#endif
