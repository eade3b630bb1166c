// The rescaler: maps an audio signal from [Low in, High in] onto [Low out, High out].
#pragma once

#include <cstdint>

#include "RescaleKernel.h"
#include "RescalerPins.h"
#include "framework/AudioModule.h"

// The default stream policy is the rescaler's: Output streams while Input streams, and once
// Input is static one more block size's worth is mapped before the sleep request.
class RescalerAudio final : public AudioModule<RescalerAudio> {
public:
    using AudioModule::AudioModule;

    // [audio thread] clamps and maps the block; no allocation, no host request.
    void process(const Block& block) override;

private:
    void onOpen() override;

    // Every pin is an audio pin: the bounds are buffers too, read at the block's first sample.
    AudioInput input{*this, "Input", {.defaultText = "0"}};
    AudioProperty lowIn{*this, "Low in", {.defaultText = "0"}};
    AudioProperty highIn{*this, "High in", {.defaultText = "10"}};
    AudioProperty lowOut{*this, "Low out", {.defaultText = "-5"}};
    AudioProperty highOut{*this, "High out", {.defaultText = "5"}};
    AudioOutput output{*this, "Output"};

    static constexpr int kBoundCount = 4;
    // [audio thread] the bounds of a block that differ from the last block's; not inlined, so
    // that the per-block path stays short.
    [[gnu::noinline]] void takeBounds(std::uint32_t lo, std::uint32_t hi, std::uint32_t olo,
                                      std::uint32_t ohi);

    // The bits of the last block's four bounds and what was made from them.
    std::uint32_t boundBits[kBoundCount] = {};
    bool factorsValid = false;
    bool passThrough = false;
    RescaleFactors factors{};
};
