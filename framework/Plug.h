// Runtime record of one audio-side pin, owned by the module's plug table.
#pragma once

#include <cstdint>

#include "ModuleAbi.h"

class AudioModuleBase;

// State of a plug as delivered with an Event of type PinStateChange.
enum PlugState : std::int32_t {
    kPlugStatic = 0,
    kPlugChangedOnce = 1, // reset to static after delivery
    kPlugStreaming = 2,
};

class Plug {
public:
    Plug() = default;
    virtual ~Plug() = default;
    Plug(const Plug&) = delete;
    Plug& operator=(const Plug&) = delete;

    // valuePtr null: no member of the module; the value lives in `cell` (audio: the buffer
    // address from request 7).
    void initialise(AudioModuleBase* module, int plugIndex, std::int32_t pinDataType,
                    void* valueMember);

    // Host request 0: this plug's current value and `plugState` from sample `clock` on.
    HostResult transmit(int clock, int plugState);

    // False for extra plugs that no pin described; such a plug must not be used.
    bool isInitialised() const { return owner != nullptr; }

    void* valuePtr = nullptr;        // not owned: a module member or `cell`
    AudioModuleBase* owner = nullptr; // not owned
    std::int32_t index = 0;          // position in the plug table, not the pin index
    std::int32_t state = 0;          // PlugState last delivered
    std::int32_t dataType = 0;       // PinDataType
    // Inline value for pins without a module member; wide enough for a buffer address.
    union Cell {
        std::int16_t list;
        std::uint8_t boolean;
        float real;
        std::int32_t integer;
        float* buffer;
    } cell = {};
};
