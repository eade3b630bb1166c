// The host's side of one audio-side module object (kind 1): its pin members, sample buffers,
// sample clock and per-block calls. Mirrors framework/AudioModuleBase.h.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "PinTable.h"
#include "PinValue.h"
#include "host/loader/ModuleLibrary.h"
#include "host/loader/ModuleObject.h"
#include "framework/Event.h"

namespace host {

// How the host lays out the sample buffers it gives an object.
struct AudioBufferLayout {
    int capacity = 0;     // samples each buffer holds; 0: the block size
    int guardSamples = 0; // samples before and after each buffer that nobody may touch
    // In-place processing: the output pin `sharedOutput` gets the buffer of `sharedInput`.
    int sharedOutput = -1;
    int sharedInput = -1;
    // Buffers the caller owns, by pin index: a non-null entry is that audio pin's buffer instead
    // of one of the host's, `capacity` samples without guard samples, left as the caller filled it.
    std::vector<float*> callerBuffers;
};

struct AudioOptions {
    int blockSize = 1024;        // told to the object with dispatch 3
    float sampleRate = 44100.0f; // told with dispatch 2
    bool honourSleep = true;     // false: keep calling the object after request 10
    AudioBufferLayout buffers;
};

class AudioInstance {
public:
    // Creates the object (makeModule, kind 1) and reads its pin table; one zeroed buffer per
    // audio pin, its address already in the pin's member; guard samples hold a pattern nothing
    // computes. Throws HostError when the library refuses, hands back something that is not an
    // audio object, or the layout does not fit the block size.
    AudioInstance(const ModuleLibrary& library, HostCallback callback, void* hostHandle,
                  const AudioOptions& options);
    // The same around an audio-side object made already (by a library, or by a module's code
    // linked into the program).
    AudioInstance(ModuleObject made, const std::string& moduleName, const AudioOptions& options);
    ~AudioInstance() { close(); } // while the buffers and pins it may ask about still exist
    AudioInstance(const AudioInstance&) = delete;
    AudioInstance& operator=(const AudioInstance&) = delete;

    // [main thread] dispatch 0, then the sample rate (2) and the block size (3).
    void open();
    // [main thread] dispatch 1, once, and its answer; the object is not touched afterwards.
    HostResult close() { return object.close(); }
    bool isClosed() const { return object.handle() == nullptr; }
    // Whether `caller` is this object's handle.
    bool madeRequest(const ModuleHandle* caller) const { return object.madeRequest(caller); }

    const PinTable& pins() const { return pinTable; }
    int blockSize() const { return samplesPerBlock; }
    int capacity() const { return samplesPerBuffer; }

    // ---- host to module ----
    // [main thread] dispatch 3 with a new block size, at most the capacity.
    void setBlockSize(int samples);
    // [main thread] dispatch 2.
    void setSampleRate(float rate);
    // [main thread] any dispatch request, known or not; 0 once closed.
    HostResult dispatch(AudioDispatch opcode, int index = 0, int value = 0, void* ptr = nullptr,
                        float opt = 0.0f) const {
        return object.dispatch(opcode, index, value, ptr, opt);
    }
    HostResult dispatchOpcode(int opcode, int index = 0, int value = 0, void* ptr = nullptr,
                              float opt = 0.0f) const {
        return object.dispatchOpcode(opcode, index, value, ptr, opt);
    }
    // Writes `value` into the pin's member with the width of its data type; for an audio pin
    // the member gets the address of the host's buffer. Pins without a member are skipped,
    // and so is every pin once the object is closed.
    void writeMember(int pin, const PinValue& value);
    // The member's current content (audio pins: the buffer address in `address`); zeros once
    // the object is closed.
    PinValue readMember(int pin) const;
    // [audio thread] an Event of type 0 for `plug` at the current clock; wakes a sleeping
    // object. Plugs the object does not have are not delivered.
    void deliver(int plug, std::int32_t plugState);
    // [audio thread] any Event, as given, whatever plug it names; wakes a sleeping object.
    void deliverEvent(Event event);
    // The record is the host's: an object reads it and leaves it as it was given.
    struct WrittenEvent {
        Event given;
        Event left; // as the event entry returned it
    };
    // The first Event the object wrote into during its delivery, if any.
    const std::optional<WrittenEvent>& firstWrittenEvent() const { return writtenEvent; }
    // [audio thread] one call of the current process function for samples
    // [sampleOffset, sampleOffset + sampleCount) of every buffer, unless the object asked to
    // sleep; the clock advances either way. No allocation. True when the object was called.
    // Throws HostError for a range outside the buffers.
    bool process(int sampleOffset, int sampleCount);
    // The host's buffer of an audio pin, `capacity()` samples; empty for any other pin.
    std::span<float> buffer(int pin);
    // The whole storage behind an audio pin's buffer, guard samples included.
    std::span<float> storage(int pin);

    // ---- module to host, the audio side's part of the Host's answers: requests 3, 7, 10, 11,
    // 14 and 22; any other answers 0 ----
    HostResult answer(int opcode, int index, int value, void* ptr, float opt) noexcept;

    // What handle word 6 holds now.
    ProcessFunction processFunction() const { return object.processFunction(); }
    std::int32_t clock() const { return sampleClock; }
    bool sleeping() const { return asleep; }
    std::int64_t processCalls() const { return calls; }

    // What guard samples hold: a NaN payload no computation makes, one per position.
    static constexpr std::uint32_t kGuardPattern = 0x7FA0A000u;

private:
    void giveBuffers(const AudioBufferLayout& layout);

    ModuleObject object;
    PinTable pinTable;
    std::vector<std::vector<float>> storages; // one per audio pin with a buffer of its own
    std::vector<int> storageOfPin;            // index into storages, -1 for pins that are not audio
    std::vector<float*> callerOwned;          // per pin: the caller's buffer, or null
    ProcessFunction processEntry = nullptr;   // handle word 6 as last read
    int samplesPerBlock;
    int samplesPerBuffer;
    int guard;
    float rate;
    bool honourSleep;
    bool asleep = false;
    std::int32_t sampleClock = 0;
    std::int64_t calls = 0;
    std::optional<WrittenEvent> writtenEvent;
};

} // namespace host
