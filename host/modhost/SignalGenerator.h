// Test signals for `modhost render --signal`: computed from the sample index alone, so any
// block of any length can be produced on demand and the same command gives the same samples.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "SampleSource.h"

namespace host {

enum class SignalShape { Sine, Ramp, Noise, Square, Saw, Step, Silence };

struct SignalSettings {
    SignalShape shape = SignalShape::Sine;
    double frequency = 440.0; // sine, square, saw
    float low = -1.0f;        // every shape moves between low and high
    float high = 1.0f;
    std::uint64_t seed = 1;   // noise
};

std::optional<SignalShape> signalShapeNamed(std::string_view name);
// "sine, ramp, noise, square, saw, step, silence", for help and messages.
std::string_view signalShapeList();
std::string_view signalShapeName(SignalShape shape);

class SignalGenerator : public SampleSource {
public:
    // `length` samples: the ramp runs from low to high over exactly that many, the step
    // changes at its middle.
    SignalGenerator(const SignalSettings& settings, double sampleRate, std::int64_t length);

    float at(std::int64_t sample) const;
    void fill(std::int64_t first, std::span<float> out) const override;
    std::int64_t length() const override { return samples; }

private:
    SignalSettings settings;
    double rate;
    std::int64_t samples;
};

} // namespace host
