// The part of every AudioModule<...> that does not depend on the module's own type: the
// declared pins, their description for the host, their plugs, and the named hooks.
#pragma once

#include "AudioModuleBase.h"
#include "Block.h"
#include "PinDeclaration.h"

class PinnedAudioModule : public AudioModuleBase {
public:
    PinnedAudioModule(HostCallback hostCallback, void* hostHandle);

    int pinCount() const { return declaredPins; }

    // ---- hooks; every default does nothing ----
    // [main thread] the module is opened: plugs exist and the first process function is in.
    virtual void onOpen() {}
    // [audio thread] the host changed a pin: its new value is in place and, for a pin with a
    // plug, plugState() says how it goes on. No allocation.
    virtual void onPinChanged(PinDeclaration& pin) { (void)pin; }
    // [main thread] the module is closed; it is destroyed straight after.
    virtual void onClose() {}
    // [audio thread] the block's samples. Called only with every audio buffer in place and a
    // count above 0. No allocation, no lock, no host request.
    virtual void process(const Block& block) { (void)block; }

protected:
    // ---- what the stream policies are made of, for a module that runs its own ----
    // Whether an audio input's plug is streaming (properties do not count).
    bool anyInputStreaming() const;
    // One sample-clock request, then every audio output with a plug announced as streaming.
    void announceOutputsStreaming();
    // [audio thread] whether the host has given every audio pin its buffer; before every block.
    bool audioBuffersReady() const {
        if (audioPins > kListedAudioPins) return walkAudioPinsForBuffers();
        for (int i = 0; i < audioPins; ++i) {
            if (*audioMembers[i] == nullptr) return false;
        }
        return true;
    }
    // [audio thread] host request 10: nothing to do until a pin changes.
    void requestSleep();
    // [audio thread] after a block processed under the count-down: the sleep request once the
    // samples are used up, and on every block after that.
    void countDown(int sampleCount);

    int samplesUntilSleep = 0;

    void bindPlugs();
    PinDeclaration* pinOfPlug(const Plug& plug) const;

private:
    friend class PinDeclaration;
    void add(PinDeclaration& pin);
    bool walkAudioPinsForBuffers() const;

    bool getPinProperties(int pinIndex, PinProperties* out) final;
    void close() final { onClose(); }

    PinDeclaration* firstPin = nullptr; // the pins are members of the module: not owned
    PinDeclaration* lastPin = nullptr;
    int declaredPins = 0;

    // The audio pins' members side by side, so that the check before every block reads them
    // without walking the pins; a module with more audio pins than this walks them instead.
    static constexpr int kListedAudioPins = 16;
    float* const* audioMembers[kListedAudioPins] = {};
    int audioPins = 0;
};
