#include "RescalerAudio.h"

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

void RescalerAudio::process(const Block& block) {
    // Bounds rarely change between blocks: everything made from them is kept with the object
    // and made again only when one does, compared bit for bit (-0 and +0 give different
    // factors).
    const float bounds[kBoundCount] = {lowIn.samples(block)[0], highIn.samples(block)[0],
                                       lowOut.samples(block)[0], highOut.samples(block)[0]};
    if (!factorsValid || std::memcmp(bounds, factorBounds, sizeof bounds) != 0) [[unlikely]] {
        takeBounds(bounds);
    }
    const float* in = input.samples(block);
    float* out = output.samples(block);
    if (passThrough) {
        // A byte copy keeps NaN payloads and signs exactly.
        std::memmove(out, in, static_cast<std::size_t>(block.count) * sizeof(float));
        return;
    }
    rescaleBlock(in, out, block.count, factors);
}

void RescalerAudio::takeBounds(const float (&bounds)[kBoundCount]) {
    std::memcpy(factorBounds, bounds, sizeof bounds);
    factorsValid = true;
    passThrough = isPassThrough(bounds[0], bounds[1]);
    if (!passThrough) factors = makeRescaleFactors(bounds[0], bounds[1], bounds[2], bounds[3]);
}
