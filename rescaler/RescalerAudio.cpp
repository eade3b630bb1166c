#include "RescalerAudio.h"

#include <bit>
#include <cstdint>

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
