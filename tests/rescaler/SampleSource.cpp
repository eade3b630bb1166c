/*
 * Produces repeatable pseudo-random test data for the rescaler from one 64-bit state. That state
 * feeds three kinds of float: raw bit patterns, picks from a table of edge values, and signed
 * ordinary values spread over many powers of two. bounds() combines these into input and output
 * ranges, sample() into values placed relative to a range, and count() into block lengths.
 */
#include "SampleSource.h"

#include <bit>
#include <cmath>
#include <limits>
#include <utility>

namespace {
using Limits = std::numeric_limits<float>;

// clang-format off
const float kSpecials[] = {
    0.0f, -0.0f, 1.0f, -1.0f, 10.0f, -5.0f, 5.0f, 0.1f, 3.0f,
    Limits::denorm_min(), -Limits::denorm_min(), Limits::min(), -Limits::min(),
    std::bit_cast<float>(0x007FFFFFu), std::bit_cast<float>(0x807FFFFFu), // largest denormals
    Limits::max(), -Limits::max(), 3e38f, -3e38f, 1e-30f, -1e-30f, 1e30f,
    Limits::infinity(), -Limits::infinity(),
    Limits::quiet_NaN(), -Limits::quiet_NaN(),
    std::bit_cast<float>(0x7FA00001u), // signalling NaN
    std::bit_cast<float>(0xFFC01234u), // negative quiet NaN with a payload
};
// clang-format on
constexpr int kSpecialCount = sizeof(kSpecials) / sizeof(kSpecials[0]);
} // namespace

std::uint64_t SampleSource::next() {
    // Adds a fixed odd constant to the state, then scrambles a copy with xor-shifts and
    // multiplies; only the addition changes the state.
    std::uint64_t z = (state += 0x9E3779B97F4A7C15u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
}

// Keeps the low 32 bits, so any float pattern, NaNs and infinities included, may result.
float SampleSource::anyBits() { return std::bit_cast<float>(static_cast<std::uint32_t>(next())); }

float SampleSource::special() { return kSpecials[below(kSpecialCount)]; }

float SampleSource::ordinary() {
    // For example, a draw of 30 from below(49) gives 2^6 times (1 + unit()), a value from 64
    // upward; the sign is chosen separately.
    const double magnitude = std::ldexp(1.0 + unit(), below(49) - 24);
    return static_cast<float>(chance(0.5) ? -magnitude : magnitude);
}

BlockBounds SampleSource::bounds() {
    BlockBounds b{};
    const int inputKind = below(10);
    switch (inputKind) {
    case 0: // equal, sometimes +0 against -0
        b.lowIn = chance(0.2) ? 0.0f : ordinary();
        // Only a zero low bound is negated, giving +0 against -0; any other value stays exactly
        // equal.
        b.highIn = b.lowIn == 0.0f && chance(0.5) ? -b.lowIn : b.lowIn;
        break;
    case 1: // one of them NaN
        b.lowIn = chance(0.5) ? Limits::quiet_NaN() : ordinary();
        b.highIn = std::isnan(b.lowIn) ? ordinary() : std::bit_cast<float>(0x7FC0BEEFu);
        break;
    case 2: // the smallest possible span: an enormous gain
        b.lowIn = ordinary();
        b.highIn = std::nextafter(b.lowIn, Limits::infinity());
        break;
    case 3: // huge or infinite
        b.lowIn = chance(0.5) ? -Limits::infinity() : -3e38f;
        b.highIn = chance(0.5) ? Limits::max() : Limits::infinity();
        if (chance(0.3)) b.lowIn = ordinary();
        break;
    case 4: // specials on both sides, in any order
        b.lowIn = special();
        b.highIn = special();
        break;
    case 5: // any bits
        b.lowIn = anyBits();
        b.highIn = anyBits();
        break;
    default: // ordinary, a third of them inverted
        b.lowIn = ordinary();
        b.highIn = b.lowIn + std::fabs(ordinary());
        // Adding a tiny magnitude to a large one can round back to lowIn, e.g. 2^24 plus 2^-24;
        // the nudge keeps the span nonzero before the swap may invert it.
        if (b.highIn == b.lowIn) b.highIn = std::nextafter(b.lowIn, Limits::infinity());
        if (chance(1.0 / 3.0)) std::swap(b.lowIn, b.highIn);
        break;
    }

    const int outputKind = below(10);
    switch (outputKind) {
    case 0: // no offset: -0 results stay -0
    case 1:
        b.lowOut = chance(0.5) ? 0.0f : -0.0f;
        b.highOut = ordinary();
        break;
    case 2:
        b.lowOut = special();
        b.highOut = special();
        break;
    case 3: // a span beyond the float range
        b.lowOut = -3e38f;
        b.highOut = 3e38f;
        if (chance(0.5)) std::swap(b.lowOut, b.highOut);
        break;
    case 4:
        b.lowOut = anyBits();
        b.highOut = chance(0.5) ? anyBits() : ordinary();
        break;
    case 5:
        b.lowOut = ordinary();
        // A zero-width output range.
        b.highOut = b.lowOut;
        break;
    default:
        b.lowOut = ordinary();
        b.highOut = ordinary();
        break;
    }
    return b;
}

float SampleSource::sample(const BlockBounds& b) {
    const int kind = below(20);
    if (kind < 9) { // inside the range, when it has an inside
        // fmin and fmax ignore a single NaN bound, and the arithmetic runs in double so hi - lo
        // cannot overflow, even for -3e38 to 3e38.
        const double lo = std::fmin(b.lowIn, b.highIn);
        const double hi = std::fmax(b.lowIn, b.highIn);
        const float x = static_cast<float>(lo + unit() * (hi - lo));
        if (std::isfinite(x)) return x;
        // An infinite bound makes x infinite or NaN, e.g. lowIn of -inf gives -inf plus a multiple
        // of inf; such draws fall back to an ordinary value.
        return ordinary();
    }
    switch (kind) {
    case 9: return b.lowIn;
    case 10: return b.highIn;
    case 11:
        // One step off either bound, toward either infinity, so values just inside and just
        // outside each edge both occur.
        return std::nextafter(chance(0.5) ? b.lowIn : b.highIn,
                              chance(0.5) ? Limits::infinity() : -Limits::infinity());
    case 12:
    case 13: return ordinary();
    case 14:
    case 15: return special();
    case 16: return anyBits();
    case 17: return chance(0.5) ? -0.0f : 0.0f;
    default: { // just outside
        const float edge = chance(0.5) ? b.lowIn : b.highIn;
        // Moves by up to the bound's own magnitude in either direction; a zero bound returns zero.
        return edge + (chance(0.5) ? 1.0f : -1.0f) * std::fabs(edge) * static_cast<float>(unit());
    }
    }
}

int SampleSource::count(int longest) {
    const int kind = below(10);
    // One draw in ten gives an empty block, three give 1 to 70, four give 71 to 1099, and two give
    // 1100 up to longest.
    if (kind == 0) return 0;
    if (kind <= 3) return 1 + below(70); // tails, single vectors, one group and a bit
    if (kind <= 7) return 71 + below(1100 - 71);
    // longest must be at least 1100 for the argument to below to be positive.
    return 1100 + below(longest - 1100 + 1);
}
