// The rescaler: maps an audio signal from [Low in, High in] onto [Low out, High out].
#pragma once

#include "RescaleKernel.h"
#include "RescalerPins.h"
#include "framework/AudioModuleBase.h"

class RescalerAudio final : public AudioModuleBase {
public:
    RescalerAudio(HostCallback hostCallback, void* hostHandle);
    ~RescalerAudio() override = default;

    void open() override;
    void onPlugStateChange(Plug& plug) override;
    bool getPinProperties(int pinIndex, PinProperties* out) override;

    // [audio thread] the two per-block functions; no allocation, no host request except the
    // sleep request after the count-down has run out.
    static void MODULE_ABI rescale(void* object, int sampleOffset, int sampleCount);
    static void MODULE_ABI rescaleAndCountDown(void* object, int sampleOffset, int sampleCount);

private:
    void processBlock(int sampleOffset, int sampleCount);

    // Pin value members: sample buffers, host-owned; the host writes their addresses.
    float* input = nullptr;
    float* lowIn = nullptr;
    float* highIn = nullptr;
    float* lowOut = nullptr;
    float* highOut = nullptr;
    float* output = nullptr;
    int samplesUntilSleep = 0;

    // The factors of the last mapped block and the four bounds they were made from.
    static constexpr int kBoundCount = 4;
    float factorBounds[kBoundCount] = {};
    RescaleFactors factors{};
    bool factorsValid = false;
};
