/*
 * Maps shape names to shapes and back through one table, and computes each sample from its index
 * alone. at() turns the index into a phase in [0, 1) and shapes it between low and high. fill
 * gives silence at and past the length given to the constructor.
 */
#include "SignalGenerator.h"

#include <cmath>

namespace host {
namespace {
constexpr double kTwoPi = 6.283185307179586476925286766559;

struct ShapeName {
    SignalShape shape;
    std::string_view name;
};

// One table serves both lookups. Its order matches the text signalShapeList returns.
constexpr ShapeName kShapeNames[] = {
    {SignalShape::Sine, "sine"},     {SignalShape::Ramp, "ramp"}, {SignalShape::Noise, "noise"},
    {SignalShape::Square, "square"}, {SignalShape::Saw, "saw"},   {SignalShape::Step, "step"},
    {SignalShape::Silence, "silence"},
};

// splitmix64: a well-mixed 64-bit value per sample index, the same on every platform.
std::uint64_t mixed(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}
} // namespace

// Matching is exact and case-sensitive, and an unknown name gives nullopt.
std::optional<SignalShape> signalShapeNamed(std::string_view name) {
    for (const ShapeName& entry : kShapeNames) {
        if (entry.name == name) return entry.shape;
    }
    return std::nullopt;
}

std::string_view signalShapeList() { return "sine, ramp, noise, square, saw, step, silence"; }

std::string_view signalShapeName(SignalShape shape) {
    for (const ShapeName& entry : kShapeNames) {
        if (entry.shape == shape) return entry.name;
    }
    return "?";
}

SignalGenerator::SignalGenerator(const SignalSettings& signal, double sampleRate, std::int64_t length)
    : settings(signal), rate(sampleRate), samples(length) {}

float SignalGenerator::at(std::int64_t sample) const {
    const double low = settings.low;
    const double high = settings.high;
    const double span = high - low;
    // The phase is kept in [0, 1) from the index, so long renders lose no precision.
    const double cycles = static_cast<double>(sample) * settings.frequency / rate;
    // At 440 Hz and 48000 Hz, sample 100 has cycles 0.916667 and the same phase, while sample
    // 48000 has cycles 440 and phase 0.
    const double phase = cycles - std::floor(cycles);
    double value = 0.0;
    switch (settings.shape) {
    case SignalShape::Sine:
        // The sine's [-1, 1] is mapped onto [low, high], so phase 0 starts at the midpoint.
        value = low + span * 0.5 * (1.0 + std::sin(kTwoPi * phase));
        break;
    case SignalShape::Ramp:
        // With 5 samples from -1 to 1, sample 2 gives 0 and sample 4 gives exactly high. A length
        // of 0 or 1 stays at low.
        value = samples > 1 ? low + span * static_cast<double>(sample) / static_cast<double>(samples - 1) : low;
        break;
    case SignalShape::Noise: {
        // Mixing seed and index gives each sample a fixed value for that seed. The top 53 bits
        // times 2^-53 lie in [0, 1), so the value stays in [low, high).
        const std::uint64_t bits = mixed(settings.seed * 0x100000001B3ull + static_cast<std::uint64_t>(sample));
        value = low + span * static_cast<double>(bits >> 11) * 0x1.0p-53;
        break;
    }
    case SignalShape::Square:
        // The first half of each cycle is high and the second half is low.
        value = phase < 0.5 ? high : low;
        break;
    case SignalShape::Saw:
        value = low + span * phase;
        break;
    case SignalShape::Step:
        // Integer halving: with 5 samples, indices 0 and 1 are low and index 2 onward is high.
        value = sample < samples / 2 ? low : high;
        break;
    case SignalShape::Silence:
        // Silence ignores low and high.
        value = 0.0;
        break;
    }
    return static_cast<float>(value);
}

void SignalGenerator::fill(std::int64_t first, std::span<float> out) const {
    for (std::size_t i = 0; i < out.size(); ++i) {
        const std::int64_t sample = first + static_cast<std::int64_t>(i);
        out[i] = sample < samples ? at(sample) : 0.0f;
    }
}

} // namespace host
