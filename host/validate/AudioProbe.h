// An audio-side object run by the validator's own small host rather than by AudioInstance:
// the checks choose every buffer address (guard samples around each block, an output sharing
// an input's buffer), change the block size between blocks and see every request the object
// makes. Answers requests as README.md "Answers to the modules" describes for the audio side.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "host/loader/ModuleLibrary.h"
#include "host/runtime/PinTable.h"
#include "host/runtime/PinValue.h"
#include "host/loader/SharedLibrary.h"
#include "framework/Event.h"
#include "framework/ModuleHandle.h"

namespace host {

struct ProbeOptions {
    int blockSize = 256;
    float sampleRate = 44100.0f;
    bool honourSleep = true; // false: keep calling the process function after request 10
    // In-place processing: the output pin `sharedOutput` gets the buffer of `sharedInput`.
    int sharedOutput = -1;
    int sharedInput = -1;
};

// What the object sent with request 0 (or 4).
struct ProbeTransmission {
    int plug;
    std::int32_t state;
    std::int32_t clock; // as the object gave it
};

class AudioProbe {
public:
    static constexpr int kMaxBlock = 4096; // every buffer holds the largest block
    static constexpr int kGuard = 64;      // samples before and after it, which nobody may touch
    static constexpr int kStorage = kGuard + kMaxBlock + kGuard;

    // Creates the object (makeModule, kind 1), reads its pins, gives every audio pin its buffer
    // and opens it (dispatch 0, 2, 3). Throws HostError like AudioInstance.
    AudioProbe(const ModuleLibrary& library, const ProbeOptions& options = {});
    ~AudioProbe(); // closes the object if still open
    AudioProbe(const AudioProbe&) = delete;
    AudioProbe& operator=(const AudioProbe&) = delete;

    // Dispatch 1, once; its answer (1 when the object kept the contract).
    HostResult close();

    AudioModuleHandle* handle() const { return moduleHandle; } // null once closed
    const PinTable& pins() const { return pinTable; }
    int blockSize() const { return samplesPerBlock; }
    std::int32_t clock() const { return sampleClock; }
    bool sleeping() const { return asleep; }

    // ---- buffers ----
    // The whole storage behind a pin's buffer, guards included; empty for pins that are not audio.
    std::span<float> storage(int pin);
    // The kMaxBlock samples from the address the object was given.
    std::span<float> block(int pin);
    // Whether two pins share one buffer.
    bool sameBuffer(int pin, int other) const;

    // ---- host to object ----
    // Writes a value into the member of a pin that is not audio (as AudioInstance::writeMember).
    void writeValue(int pin, const PinValue& value);
    void setBlockSize(int samples); // dispatch 3
    void setSampleRate(float rate); // dispatch 2
    // [audio thread] an Event of type 0 for `plug` at the current clock, any plug index.
    void deliver(int plug, std::int32_t plugState);
    // [audio thread] any Event, as given.
    void deliverEvent(Event event);
    // [audio thread] one call of the process function unless the object sleeps; the clock
    // advances either way. True when the object was called.
    bool process(int sampleOffset, int sampleCount);
    HostResult dispatch(int opcode, int index = 0, int value = 0, void* ptr = nullptr, float opt = 0.0f);

    // ---- what the object asked ----
    std::span<const ProbeTransmission> transmissions() const { return {sent.data(), sent.size()}; }
    void clearTransmissions() { sent.clear(); }
    long requests(int opcode) const;

private:
    static HostResult MODULE_ABI callback(ModuleHandle* handle, int opcode, int index, int value, void* ptr,
                                          float opt) noexcept;
    HostResult answer(int opcode, int index, int value, void* ptr, float opt) noexcept;
    void giveBuffers(const ProbeOptions& options);

    static constexpr std::size_t kTransmissionCapacity = 1 << 14;
    static constexpr int kCountedOpcodes = 32;

    std::shared_ptr<const SharedLibrary> code;
    AudioModuleHandle* moduleHandle = nullptr; // not owned: the object frees itself on close
    PinTable pinTable;
    std::vector<std::vector<float>> buffers; // one storage per audio pin that has its own
    std::vector<int> bufferOfPin;            // index into buffers, -1 for pins that are not audio
    ProcessFunction processEntry = nullptr;
    int samplesPerBlock;
    bool honourSleep;
    bool asleep = false;
    std::int32_t sampleClock = 0;
    std::vector<ProbeTransmission> sent;           // capacity reserved: recording never allocates
    std::array<long, kCountedOpcodes + 1> asked{}; // the last slot counts any other opcode
};

} // namespace host
