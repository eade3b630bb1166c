#include "RescalerAudio.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "KernelSelection.h"
#include "RescaleKernel.h"
#include "RescaleKernelVariants.h"
#include "framework/Opcodes.h"

void RescalerAudio::onOpen() {
    chooseRescaleKernel(); // here rather than in the first block, on the audio thread
    // Hosts of this module expect this notice at open; the layer has no word for it because no
    // other module sends it. Nothing is read back from the buffer.
    unsigned char notice[kOpenNoticeBufferSize];
    callHost(static_cast<int>(AudioHostRequest::OpenNotice), 0, 0, notice, 0.0f);
}

namespace {
std::uint32_t bitsAt(const float* p) {
    std::uint32_t bits;
    std::memcpy(&bits, p, sizeof bits);
    return bits;
}
} // namespace

// Inlined into the layer's per-block function, which is made in this file: one call less per
// block.
[[gnu::always_inline]] inline void RescalerAudio::process(const Block& block) {
    // Bounds rarely change between blocks: everything made from them is kept with the object
    // and made again only when one does, compared bit for bit (-0 and +0 give different
    // factors), as integers: no float compares and nothing assembled on the stack.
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

void RescalerAudio::takeBounds(std::uint32_t lo, std::uint32_t hi, std::uint32_t olo,
                               std::uint32_t ohi) {
    boundBits[0] = lo;
    boundBits[1] = hi;
    boundBits[2] = olo;
    boundBits[3] = ohi;
    factorsValid = true;
    const auto value = [](std::uint32_t bits) { return std::bit_cast<float>(bits); };
    passThrough = isPassThrough(value(lo), value(hi));
    if (!passThrough) factors = makeRescaleFactors(value(lo), value(hi), value(olo), value(ohi));
}
