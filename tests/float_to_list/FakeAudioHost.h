// A host for one audio-side object: answers the plug count and the clock, keeps the pin
// descriptions, writes pin values into the members they name and delivers events. Unlike the
// runtime's AudioInstance it makes as many plugs as a test says, so that plug counts no
// well-behaved host gives can be tried.
#pragma once

#include <cstdint>
#include <ostream>
#include <vector>

#include "framework/ModuleAbi.h"
#include "framework/ModuleHandle.h"
#include "framework/PinProperties.h"
#include "host/loader/ModuleObject.h"

struct AudioRequest {
    int opcode;
    int index;
    int value;
    std::intptr_t ptr; // the sample clock for transmissions

    bool operator==(const AudioRequest&) const = default;
};
void PrintTo(const AudioRequest& r, std::ostream* os);

class FakeAudioHost {
public:
    static constexpr int kMaxPins = 16;

    FakeAudioHost() = default;
    ~FakeAudioHost() { close(); }
    FakeAudioHost(const FakeAudioHost&) = delete;
    FakeAudioHost& operator=(const FakeAudioHost&) = delete;

    // Takes an object made with `callback` and this host as hostHandle, and asks for every pin
    // description (dispatch 6) until one is refused.
    void attach(host::ModuleObject made);
    // Any opcode; close (1) closes the object for good.
    HostResult dispatch(int opcode, int index = 0, int value = 0, void* ptr = nullptr,
                        float opt = 0.0f);
    void open() { dispatch(0); }
    void close() { object.close(); }

    // An Event of type 0 for `plug` at the current clock.
    void deliver(int plug, int plugState);
    void runBlock(int sampleCount);

    template <class T>
    T& member(int pin) {
        return *static_cast<T*>(pins[pin].valuePtr);
    }

    static HostResult MODULE_ABI callback(ModuleHandle* handle, int opcode, int index, int value,
                                          void* ptr, float opt);

    int plugCount = 4;
    int clock = 0;
    std::vector<AudioRequest> log;
    PinProperties pins[kMaxPins] = {};
    int pinCount = 0;

private:
    host::ModuleObject object;
};
