// The base a module's audio-side object derives from: pins declared as members, a process
// member over the block, and a stream policy that installs the per-block functions.
//
//     class Gain final : public AudioModule<Gain> {
//     public:
//         using AudioModule::AudioModule;
//         AudioInput input{*this, "Input"};
//         AudioOutput output{*this, "Output"};
//         void process(const Block& block) override;
//     };
#pragma once

#include "PinnedAudioModule.h"
#include "Pins.h"

enum class StreamPolicy {
    // Outputs stream while an audio input streams; once every audio input is static, one more
    // block size's worth of samples is processed and then the host is asked to sleep.
    FollowInputs,
    // The module reacts to pin changes only: every block call asks the host to sleep.
    EventsOnly,
    // The module installs its own per-block functions (processEveryBlock() and the others).
    Manual,
};

// The layer calls a module's process by name, not through the virtual table: it must be public.
template <class Module>
concept HasPublicProcess = requires(Module& module, const Block& block) { module.Module::process(block); };

template <class Module>
class AudioModule : public PinnedAudioModule {
public:
    // A module says `static constexpr StreamPolicy kStreamPolicy = ...;` to choose another.
    static constexpr StreamPolicy kStreamPolicy = StreamPolicy::FollowInputs;

    AudioModule(HostCallback hostCallback, void* hostHandle)
        : PinnedAudioModule(hostCallback, hostHandle) {}

protected:
    // [any entry] the per-block functions the policies install.
    void processEveryBlock() { setProcessFunction(&AudioModule::runBlock, 0, 0, 0); }
    void processThenSleep() { setProcessFunction(&AudioModule::runBlockThenCountDown, 0, 0, 0); }
    void sleepEveryBlock() { setProcessFunction(&AudioModule::sleepOnEveryCall, 0, 0, 0); }

private:
    static constexpr StreamPolicy policy() { return Module::kStreamPolicy; }

    void open() final {
        // A module that never processes asks for sleep from the first block the host runs.
        if constexpr (policy() == StreamPolicy::EventsOnly) sleepEveryBlock();
        AudioModuleBase::open();
        bindPlugs();
        if constexpr (policy() == StreamPolicy::FollowInputs) processEveryBlock();
        onOpen();
    }

    void onPlugStateChange(Plug& plug) final {
        if constexpr (policy() == StreamPolicy::FollowInputs) followInputs();
        if (PinDeclaration* pin = pinOfPlug(plug)) onPinChanged(*pin);
    }

    // Any plug's change may be the one that started or stopped the inputs.
    void followInputs() {
        if (!anyInputStreaming()) {
            samplesUntilSleep = getBlockSize();
            processThenSleep();
            return;
        }
        processEveryBlock();
        announceOutputsStreaming();
    }

    static Module& of(void* object) {
        return static_cast<Module&>(*static_cast<AudioModuleBase*>(object));
    }
    // The module's own process, called directly: no virtual dispatch per block.
    void processBlock(int sampleOffset, int sampleCount) {
        static_assert(HasPublicProcess<Module>,
                      "declare the module's process(const Block&) public: the layer calls it by name");
        if constexpr (HasPublicProcess<Module>) {
            if (sampleCount <= 0 || sampleOffset < 0 || !audioBuffersReady()) return;
            static_cast<Module&>(*this).Module::process(Block{sampleOffset, sampleCount});
        }
    }

    static void MODULE_ABI runBlock(void* object, int sampleOffset, int sampleCount) {
        of(object).processBlock(sampleOffset, sampleCount);
    }
    static void MODULE_ABI runBlockThenCountDown(void* object, int sampleOffset, int sampleCount) {
        Module& module = of(object);
        module.processBlock(sampleOffset, sampleCount);
        module.countDown(sampleCount);
    }
    static void MODULE_ABI sleepOnEveryCall(void* object, int, int) { of(object).requestSleep(); }
};
