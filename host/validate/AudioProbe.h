// An audio-side object run by the runtime's AudioInstance as the checks need it: every buffer
// holds the largest block between guard samples, an output may share an input's buffer, the
// block size changes between blocks, and whatever the object sends is kept.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "BlockPlan.h"
#include "RefusedRequests.h"
#include "host/loader/ModuleLibrary.h"
#include "host/runtime/AudioInstance.h"
#include "host/runtime/Host.h"
#include "host/runtime/PinTable.h"
#include "host/runtime/PinValue.h"
#include "framework/Event.h"

namespace host {

struct ProbeOptions {
    int blockSize = 256;
    float sampleRate = 44100.0f;
    bool honourSleep = true; // false: keep calling the process function after request 10
    // In-place processing: the output pin `sharedOutput` gets the buffer of `sharedInput`.
    int sharedOutput = -1;
    int sharedInput = -1;
    // Buffers of the caller's own, by pin index (null: the probe's), kMaxBlock samples each
    // without guard samples.
    std::vector<float*> callerBuffers;
};

// What the object sent with request 0 (or 4), for a plug it has or not.
struct ProbeTransmission {
    int plug;
    std::int32_t state;
    std::int32_t clock; // as the object gave it
};

class AudioProbe : private RequestWatcher {
public:
    static constexpr int kMaxBlock = kLargestPlanBlock; // every buffer holds the largest block
    static constexpr int kGuard = 64;      // samples before and after it, which nobody may touch

    // Creates the object (makeModule, kind 1), reads its pins, gives every audio pin its buffer
    // and opens it (dispatch 0, 2, 3). Throws HostError like AudioInstance.
    AudioProbe(const ModuleLibrary& library, const ProbeOptions& options = {});
    AudioProbe(const AudioProbe&) = delete;
    AudioProbe& operator=(const AudioProbe&) = delete;

    // Dispatch 1, once; its answer (1 when the object kept the contract).
    HostResult close() { return instance.close(); }

    // What plans run on (PlanRunner).
    AudioInstance& audio() { return instance; }
    const PinTable& pins() const { return instance.pins(); }
    int blockSize() const { return instance.blockSize(); }
    std::int32_t clock() const { return instance.clock(); }
    ProcessFunction processFunction() const { return instance.processFunction(); }

    // ---- buffers ----
    // The whole storage behind a pin's buffer, guards included; empty for pins that are not audio.
    std::span<float> storage(int pin) { return instance.storage(pin); }
    // The kMaxBlock samples from the address the object was given.
    std::span<float> block(int pin) { return instance.buffer(pin); }

    // ---- host to object ----
    // [audio thread] an Event of type 0 for `plug` at the current clock, any plug index.
    void deliver(int plug, std::int32_t plugState);
    // [audio thread] any Event, as given.
    void deliverEvent(Event event) { instance.deliverEvent(event); }
    // [audio thread] one call of the process function unless the object sleeps; the clock
    // advances either way. True when the object was called.
    bool process(int sampleOffset, int sampleCount) { return instance.process(sampleOffset, sampleCount); }
    // Any opcode, known or not.
    HostResult dispatch(int opcode, int index = 0, int value = 0, void* ptr = nullptr, float opt = 0.0f) {
        return instance.dispatchOpcode(opcode, index, value, ptr, opt);
    }

    // ---- what the object sent ----
    std::span<const ProbeTransmission> transmissions() const { return {sent.data(), sent.size()}; }
    // Requests the host refused: their first word was not the object's handle.
    const RefusedRequests& refusedRequests() const { return refusals; }

private:
    void transmitted(const Transmission& transmission) noexcept override;
    void refused(const HostRequest& request, const void* word) noexcept override { refusals.note(request, word); }

    static constexpr std::size_t kTransmissionCapacity = 1 << 14;

    std::vector<ProbeTransmission> sent; // capacity reserved: recording never allocates
    RefusedRequests refusals;
    Host host;                           // keeps what the object sends; routes nothing
    AudioInstance instance;
};

} // namespace host
