// Mistakes the module-writing layer turns into compile errors. Built once as it stands (it must
// compile) and once per MISUSE_* macro (each must not); see CMakeLists.txt.
#include <cstdint>

#include "framework/Module.h"

// Uses one pin of each kind so every MISUSE branch below has a target, while the unmodified build
// must compile.
class Checked final : public AudioModule<Checked> {
public:
    using AudioModule::AudioModule;

    void process(const Block& block) override {
        float* out = output.samples(block);
        out[0] = input.samples(block)[0] * gain.value();
#if defined(MISUSE_WRITE_INTO_AN_INPUT)
        // Each branch is built alone and must fail: writing an input's samples, reading an audio
        // pin as a number, sending on a property, sending a pointer on a list output.
        input.samples(block)[0] = 0.0f;
#elif defined(MISUSE_READ_AN_AUDIO_PIN_AS_A_NUMBER)
        out[0] = input.value();
#elif defined(MISUSE_SEND_ON_AN_INPUT)
        gain.send(1.0f);
#elif defined(MISUSE_SEND_THE_WRONG_TYPE)
        choice.send(&out[0]);
#endif
    }

    AudioInput input{*this, "Input"};
    FloatProperty gain{*this, "Gain"};
    ListOutput choice{*this, "Choice"};
    AudioOutput output{*this, "Output"};
};

#if defined(MISUSE_PIN_OUTSIDE_A_MODULE)
// A pin declared in a type that is not a module must be rejected.
struct NotAModule {
    FloatInput stray{*this, "Stray"};
};
#endif

class CheckedGui final : public GuiModule {
public:
    using GuiModule::GuiModule;
    GuiPin<std::int32_t> choice{*this, 2};
#if defined(MISUSE_GUI_PIN_OF_ANOTHER_WIDTH)
    // A GUI pin whose type has another width than the 32-bit one above must be rejected.
    GuiPin<double> wide{*this, 1};
    void onOpen(bool) override { wide.write(wide.read()); }
#endif
};

// Registering both classes together must compile.
const ModuleLibraryDefinition kModuleLibrary = moduleLibrary<Checked, CheckedGui>("Checked", "");

#if defined(MISUSE_PRIVATE_PROCESS)
// A process override made private must make the library registration fail.
class Hidden final : public AudioModule<Hidden> {
public:
    using AudioModule::AudioModule;

private:
    void process(const Block&) override {}
    AudioOutput output{*this, "Output"};
};
const ModuleLibraryDefinition kHidden = moduleLibrary<Hidden>("Hidden", "");
#endif
