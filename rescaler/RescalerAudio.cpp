#include "RescalerAudio.h"

#include <cstring>

#include "KernelSelection.h"
#include "RescaleKernel.h"
#include "framework/Opcodes.h"

void RescalerAudio::onOpen() {
    chooseRescaleKernel(); // here rather than in the first block, on the audio thread
    // Hosts of this module expect this notice at open; the layer has no word for it because no
    // other module sends it. Nothing is read back from the buffer.
    unsigned char notice[kOpenNoticeBufferSize];
    callHost(static_cast<int>(AudioHostRequest::OpenNotice), 0, 0, notice, 0.0f);
}

void RescalerAudio::process(const Block& block) {
    const float lo = lowIn.samples(block)[0];
    const float hi = highIn.samples(block)[0];
    const float* in = input.samples(block);
    float* out = output.samples(block);
    if (isPassThrough(lo, hi)) {
        // A byte copy keeps NaN payloads and signs exactly.
        std::memmove(out, in, static_cast<std::size_t>(block.count) * sizeof(float));
        return;
    }
    // Bounds rarely change between blocks: the factors are worked out again only when one
    // does, compared bit for bit (-0 and +0 give different factors).
    const float bounds[kBoundCount] = {lo, hi, lowOut.samples(block)[0], highOut.samples(block)[0]};
    if (!factorsValid || std::memcmp(bounds, factorBounds, sizeof bounds) != 0) {
        factors = makeRescaleFactors(lo, hi, bounds[2], bounds[3]);
        std::memcpy(factorBounds, bounds, sizeof bounds);
        factorsValid = true;
    }
    rescaleSamples(in, out, block.count, factors);
}
