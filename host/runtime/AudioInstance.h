// The host's side of one audio-side module object (kind 1): its pin members, sample buffers,
// sample clock and per-block calls. Mirrors framework/AudioModuleBase.h.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "host/loader/ModuleLibrary.h"
#include "PinTable.h"
#include "PinValue.h"
#include "host/loader/SharedLibrary.h"
#include "framework/ModuleHandle.h"

namespace host {

class AudioInstance {
public:
    // Creates the object (makeModule, kind 1) and reads its pin table; one zeroed buffer of
    // `blockSize` samples per audio pin, its address already in the pin's member. Throws
    // HostError when the library refuses or hands back something that is not an audio object.
    AudioInstance(const ModuleLibrary& library, HostCallback callback, void* hostHandle,
                  int blockSize, bool honourSleep);
    ~AudioInstance(); // closes the object if still open
    AudioInstance(const AudioInstance&) = delete;
    AudioInstance& operator=(const AudioInstance&) = delete;

    // [main thread] dispatch 0, then the sample rate (2) and the block size (3).
    void open(float sampleRate);
    // [main thread] dispatch 1, once; the handle is not touched afterwards.
    void close();

    AudioModuleHandle* handle() const { return moduleHandle; } // null once closed
    const PinTable& pins() const { return pinTable; }
    int blockSize() const { return samplesPerBlock; }

    // ---- host to module ----
    // Writes `value` into the pin's member with the width of its data type; for an audio pin
    // the member gets the address of the host's buffer. Pins without a member are skipped,
    // and so is every pin once the object is closed.
    void writeMember(int pin, const PinValue& value);
    // The member's current content (audio pins: the buffer address in `address`); zeros once
    // the object is closed.
    PinValue readMember(int pin) const;
    // [audio thread] an Event of type 0 for `plug` at the current clock; wakes a sleeping object.
    void deliver(int plug, std::int32_t plugState);
    // [audio thread] one call of the current process function for samples
    // [sampleOffset, sampleOffset + sampleCount) of every buffer, unless the object asked to
    // sleep; the clock advances either way. No allocation. True when the object was called.
    bool process(int sampleOffset, int sampleCount);
    // The host's buffer of an audio pin; empty for any other pin.
    std::span<float> buffer(int pin);

    // ---- module to host: requests 3, 7, 10, 11, 14 and 22; any other answers 0 ----
    HostResult answer(int opcode, int index, int value, void* ptr, float opt) noexcept;

    std::int32_t clock() const { return sampleClock; }
    bool sleeping() const { return asleep; }
    std::int64_t processCalls() const { return calls; }

private:
    std::shared_ptr<const SharedLibrary> code; // keeps the object's code loaded until close
    AudioModuleHandle* moduleHandle = nullptr; // not owned: the object frees itself on close
    PinTable pinTable;
    std::vector<std::vector<float>> buffers; // by pin index; empty for pins that are not audio
    ProcessFunction processEntry = nullptr;  // handle word 6 as last read
    int samplesPerBlock;
    bool honourSleep;
    bool asleep = false;
    std::int32_t sampleClock = 0;
    std::int64_t calls = 0;
};

} // namespace host
