#include "RescalerAudio.h"

#include <cstring>

#include "KernelSelection.h"
#include "RescaleKernel.h"
#include "RescalerPins.h"
#include "framework/Opcodes.h"

namespace {
struct PinRow {
    const char* name;
    PinDirection direction;
    const char* defaultText; // null: not written
};

constexpr PinRow kPins[kRescalerPinCount] = {
    {"Input", PinDirection::Input, "0"},
    {"Low in", PinDirection::Property, "0"},
    {"High in", PinDirection::Property, "10"},
    {"Low out", PinDirection::Property, "-5"},
    {"High out", PinDirection::Property, "5"},
    {"Output", PinDirection::Output, nullptr},
};
} // namespace

RescalerAudio::RescalerAudio(HostCallback hostCallback, void* hostHandle)
    : AudioModuleBase(hostCallback, hostHandle) {}

void RescalerAudio::open() {
    AudioModuleBase::open();
    chooseRescaleKernel(); // here rather than in the first block, on the audio thread
    setProcessFunction(&RescalerAudio::rescale, 0, 0, 0);
    unsigned char notice[kOpenNoticeBufferSize]; // the host may write here; nothing is read back
    callHost(static_cast<int>(AudioHostRequest::OpenNotice), 0, 0, notice, 0.0f);
}

bool RescalerAudio::getPinProperties(int pinIndex, PinProperties* out) {
    if (pinIndex < 0 || pinIndex >= kRescalerPinCount || out == nullptr) return false;
    float** const members[kRescalerPinCount] = {&input, &lowIn, &highIn, &lowOut, &highOut, &output};
    const PinRow& row = kPins[pinIndex];
    out->valuePtr = members[pinIndex];
    out->direction = row.direction;
    out->dataType = PinDataType::Audio;
    out->name = row.name;
    if (row.defaultText != nullptr) out->defaultText = row.defaultText;
    return true;
}

void RescalerAudio::onPlugStateChange(Plug&) {
    // Only Input's state decides, whichever plug changed.
    const int inputState = hasPlug(kRescalerInput) ? plug(kRescalerInput).state : kPlugStatic;
    if (inputState < kPlugStreaming) {
        samplesUntilSleep = getBlockSize();
        setProcessFunction(&RescalerAudio::rescaleAndCountDown, 0, 0, 0);
        return;
    }
    setProcessFunction(&RescalerAudio::rescale, 0, 0, 0);
    const int clock = sampleClock();
    if (hasPlug(kRescalerOutput)) plug(kRescalerOutput).transmit(clock, kPlugStreaming);
}

void RescalerAudio::processBlock(int sampleOffset, int sampleCount) {
    if (sampleCount <= 0 || sampleOffset < 0) return;
    // Nothing to read from or write to until the host has given every buffer.
    if (!input || !lowIn || !highIn || !lowOut || !highOut || !output) return;

    const int s = sampleOffset;
    const float lo = lowIn[s];
    const float hi = highIn[s];
    if (isPassThrough(lo, hi)) {
        // A byte copy keeps NaN payloads and signs exactly.
        std::memmove(output + s, input + s, static_cast<std::size_t>(sampleCount) * sizeof(float));
        return;
    }
    // Bounds rarely change between blocks: the factors are worked out again only when one
    // does, compared bit for bit (-0 and +0 give different factors).
    const float bounds[kBoundCount] = {lo, hi, lowOut[s], highOut[s]};
    if (!factorsValid || std::memcmp(bounds, factorBounds, sizeof bounds) != 0) {
        factors = makeRescaleFactors(lo, hi, bounds[2], bounds[3]);
        std::memcpy(factorBounds, bounds, sizeof bounds);
        factorsValid = true;
    }
    rescaleSamples(input + s, output + s, sampleCount, factors);
}

void MODULE_ABI RescalerAudio::rescale(void* object, int sampleOffset, int sampleCount) {
    static_cast<RescalerAudio*>(object)->processBlock(sampleOffset, sampleCount);
}

void MODULE_ABI RescalerAudio::rescaleAndCountDown(void* object, int sampleOffset,
                                                  int sampleCount) {
    auto* self = static_cast<RescalerAudio*>(object);
    self->processBlock(sampleOffset, sampleCount);
    // Once run out the count stays put rather than running on towards overflow.
    if (self->samplesUntilSleep > 0 && sampleCount > 0) self->samplesUntilSleep -= sampleCount;
    if (self->samplesUntilSleep <= 0) {
        self->callHost(static_cast<int>(AudioHostRequest::Sleep), 0, 0, nullptr, 0.0f);
    }
}
