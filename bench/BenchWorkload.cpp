/*
 * Builds the buffers one benchmark case uses: 64-byte-aligned SampleBuffers, four bound buffers
 * each filled with one constant, an Input block from a seeded SplitMix generator, and a zeroed
 * Output block. The seed mixes in the sample count, so each block size gets its own samples but
 * the same ones on every run; pinBuffer hands the six buffers out in pin order.
 */
#include "BenchWorkload.h"

#include <algorithm>
#include <cstdint>

namespace {
constexpr std::size_t kBufferAlignment = 64;
// Sixteen floats of slack per buffer, enough to slide its start to the next 64-byte boundary.
constexpr std::size_t kFloatsPerAlignment = kBufferAlignment / sizeof(float);

// The module's default mapping, [0, 10] onto [-5, 5]; equal bounds meet at 3.
constexpr RescalerBoundValues kDefaultBounds = {0.0f, 10.0f, -5.0f, 5.0f};
constexpr float kEqualBound = 3.0f;
constexpr double kClampedShare = 0.03;
// Clamped samples lie 1 to 6 beyond the range, half below and half above.
constexpr float kOvershoot = 5.0f;
constexpr std::uint64_t kSeed = 0x243F6A8885A308D3u;

// A small, fixed generator: the same samples on every platform and every run.
class SplitMix {
public:
    explicit SplitMix(std::uint64_t seed) : state(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15u);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
        return z ^ (z >> 31);
    }
    // The top 53 bits scaled by 2^-53 give a double in [0, 1).
    double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }

private:
    std::uint64_t state;
};
} // namespace

const char* inputKindName(InputKind kind) {
    switch (kind) {
    case InputKind::InRange: return "in range";
    case InputKind::SomeClamped: return "3% clamped";
    case InputKind::EqualBounds: return "equal bounds";
    }
    return "?";
}

SampleBuffer::SampleBuffer(int samples)
    : storage(static_cast<std::size_t>(samples) + kFloatsPerAlignment), count(samples) {
    const auto address = reinterpret_cast<std::uintptr_t>(storage.data());
    // Bytes to the next boundary, zero when already aligned: an address at 12 mod 64 skips 52
    // bytes, 13 floats.
    const std::size_t skip = (kBufferAlignment - address % kBufferAlignment) % kBufferAlignment;
    first = storage.data() + skip / sizeof(float);
}

BenchWorkload::BenchWorkload(InputKind kind, int samples)
    : input(samples), output(samples), inputKind(kind), boundValues(kDefaultBounds), lowIn(samples),
      highIn(samples), lowOut(samples), highOut(samples) {
    // Only the input bounds move to 3; samples are still drawn over [0, 10].
    if (kind == InputKind::EqualBounds) {
        boundValues.lowIn = kEqualBound;
        boundValues.highIn = kEqualBound;
    }
    std::fill_n(lowIn.data(), samples, boundValues.lowIn);
    std::fill_n(highIn.data(), samples, boundValues.highIn);
    std::fill_n(lowOut.data(), samples, boundValues.lowOut);
    std::fill_n(highOut.data(), samples, boundValues.highOut);

    SplitMix random(kSeed ^ static_cast<std::uint64_t>(samples));
    const double low = kDefaultBounds.lowIn;
    const double span = kDefaultBounds.highIn - kDefaultBounds.lowIn;
    for (int i = 0; i < samples; ++i) {
        float x = static_cast<float>(low + random.unit() * span);
        // This extra draw per sample means clamped blocks do not share the in-range workload's
        // samples.
        if (kind == InputKind::SomeClamped && random.unit() < kClampedShare) {
            const float beyond = 1.0f + kOvershoot * static_cast<float>(random.unit());
            // E.g. a draw of 0.4 gives beyond 3, then the coin puts the sample at -3 or at 13.
            x = random.unit() < 0.5 ? kDefaultBounds.lowIn - beyond
                                    : kDefaultBounds.highIn + beyond;
        }
        input.data()[i] = x;
    }
    std::fill_n(output.data(), samples, 0.0f);
}

float* BenchWorkload::pinBuffer(int pin) {
    SampleBuffer* const pins[] = {&input, &lowIn, &highIn, &lowOut, &highOut, &output};
    return pins[pin]->data();
}
