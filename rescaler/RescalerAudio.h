// The rescaler: maps an audio signal from [Low in, High in] onto [Low out, High out].
#pragma once

#include <cstdint>
#include <cstring>

#include "RescaleKernel.h"
#include "RescaleKernelVariants.h"
#include "RescalerPins.h"
#include "framework/AudioModule.h"

// The default stream policy is the rescaler's: Output streams while Input streams, and once
// Input is static one more block size's worth is mapped before the sleep request.
class RescalerAudio final : public AudioModule<RescalerAudio> {
public:
    using AudioModule::AudioModule;

    // [audio thread] clamps and maps the block; no allocation, no host request. Defined here so
    // that the layer's per-block function inlines it wherever it is made: one call less a block.
    void process(const Block& block) override {
        // Bounds rarely change between blocks: everything made from them is kept with the
        // object and made again only when one does, compared bit for bit (-0 and +0 give
        // different factors), as integers: no float compares and nothing assembled on the stack.
        const std::uint32_t lo = bitsAt(lowIn.samples(block));
        const std::uint32_t hi = bitsAt(highIn.samples(block));
        const std::uint32_t olo = bitsAt(lowOut.samples(block));
        const std::uint32_t ohi = bitsAt(highOut.samples(block));
        const std::uint32_t changed = (lo ^ boundBits[0]) | (hi ^ boundBits[1]) |
                                      (olo ^ boundBits[2]) | (ohi ^ boundBits[3]);
        if (changed != 0 || !factorsValid) [[unlikely]] takeBounds(lo, hi, olo, ohi);
        const float* in = input.samples(block);
        float* out = output.samples(block);
        if (passThrough) {
            // A byte copy keeps NaN payloads and signs exactly.
            std::memmove(out, in, static_cast<std::size_t>(block.count) * sizeof(float));
            return;
        }
        rescaleBlock(in, out, block.count, factors);
    }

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
    static std::uint32_t bitsAt(const float* sample) {
        std::uint32_t bits;
        std::memcpy(&bits, sample, sizeof bits);
        return bits;
    }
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
