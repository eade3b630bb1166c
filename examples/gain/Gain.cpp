// Gain: Output is Input scaled by "Gain dB", from -60 to +24 dB.
#include <cmath>

#include "framework/Module.h"

class Gain final : public AudioModule<Gain> {
public:
    using AudioModule::AudioModule;

    // [audio thread] once per block, with every buffer in place.
    void process(const Block& block) override {
        const float gain = std::pow(10.0f, gainDb.value() / 20.0f);
        const float* in = input.samples(block);
        float* out = output.samples(block);
        for (int i = 0; i < block.count; ++i) out[i] = in[i] * gain;
    }

private:
    // Pins, in the order the host numbers them.
    AudioInput input{*this, "Input", {.defaultText = "0"}};
    FloatProperty gainDb{*this, "Gain dB", {.defaultText = "0", .range = {-60, 24}}};
    AudioOutput output{*this, "Output"};
};

const ModuleLibraryDefinition kModuleLibrary =
    moduleLibrary<Gain>("Gain", "Gain\nScales Input by Gain dB, from -60 to +24 dB.\n");
