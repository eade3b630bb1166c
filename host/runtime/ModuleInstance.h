// One module instance in the host: its audio-side object, its user-interface-side object when
// asked for, the pin store both share, and the routes between them (README.md, "Routing").
// Everything runs on the thread that calls in; nothing here is thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "AudioInstance.h"
#include "GuiInstance.h"
#include "host/loader/ModuleLibrary.h"
#include "PinRoutes.h"
#include "PinStore.h"
#include "RequestLog.h"

namespace host {

struct InstanceOptions {
    bool withGui = false;        // also create the user-interface-side object (kind 2)
    int blockSize = 1024;        // samples per buffer, told to the object with dispatch 3
    float sampleRate = 44100.0f; // told with dispatch 2
    bool honourSleep = true;     // false: keep calling the object after request 10
    std::size_t logCapacity = 4096; // requests kept in the log; 0 keeps none
    // (pin, list text) pairs wired before the user-interface object opens.
    std::vector<std::pair<int, std::string>> wiredLists;
};

class ModuleInstance {
public:
    // Creates the audio-side object, reads its pins, fills every pin with its default, opens it
    // and then, with `withGui`, creates and opens the user-interface-side object. Throws
    // HostError (with whatever was created already closed again).
    explicit ModuleInstance(const ModuleLibrary& library, const InstanceOptions& options = {});
    ~ModuleInstance(); // closes the user-interface object, then the audio object
    ModuleInstance(const ModuleInstance&) = delete;
    ModuleInstance& operator=(const ModuleInstance&) = delete;

    const PinTable& pins() const { return audioSide->pins(); }
    const PinRoutes& routes() const { return pinRoutes; }

    // ---- pin changes made by the host; each is stored, written into the audio object's member
    // and delivered as an Event when the pin has a plug, and told to the user-interface object
    // when the pin is one of its own. Throws HostError for a pin of another data type. ----
    void setFloat(int pin, float value, std::int32_t plugState = kPlugChangedOnce);
    // List, boolean and integer pins.
    void setInteger(int pin, std::int32_t value, std::int32_t plugState = kPlugChangedOnce);
    // Fills the audio pin's whole buffer with `value`.
    void setAudioConstant(int pin, float value, std::int32_t plugState = kPlugChangedOnce);
    // An audio pin's buffer, to fill before `announce`.
    std::span<float> audioBuffer(int pin);
    // Reports a change of an audio pin whose buffer the caller filled.
    void announce(int pin, std::int32_t plugState);

    // Items of the list wired to a list output, as list text ("a=10,b=20"): what request 17
    // answers for that pin from now on. An open user-interface object is told with dispatch
    // opcode 11 for the pin, so that it reads the list again.
    void wireList(int pin, const std::string& listText);
    void setPinText(int pin, const std::string& text);
    const std::string& pinText(int pin) const;

    // What the store holds for a pin now.
    PinValue pinValue(int pin) const;
    // What the audio object last sent on an output, if it sent anything yet.
    std::optional<Transmission> latestTransmission(int pin) const;
    long transmissionCount(int pin) const;

    // ---- running ----
    // [audio thread] one call of the process function; see AudioInstance::process.
    bool process(int sampleOffset, int sampleCount) { return audioSide->process(sampleOffset, sampleCount); }
    bool processBlock() { return process(0, audioSide->blockSize()); }
    std::int32_t clock() const { return audioSide->clock(); }
    bool sleeping() const { return audioSide->sleeping(); }

    const RequestLog& log() const { return requestLog; }
    void clearLog() { requestLog.clear(); }
    // Changes given up because they chased each other deeper than kMaxRouteDepth.
    long droppedChanges() const { return dropped; }

    AudioInstance& audio() { return *audioSide; }
    GuiInstance* gui() { return guiSide.get(); }

    // How deep one change may set off further changes (a module echoing a pin it is told about
    // would otherwise recurse without end).
    static constexpr int kMaxRouteDepth = 16;

private:
    // Who changed a pin: the host's own setters, the user-interface object (request 15), the
    // audio object (transmit), or a route carrying a transmitted value on to another pin.
    enum class Origin { Host, Ui, Audio, Route };

    static HostResult MODULE_ABI hostCallback(ModuleHandle* handle, int opcode, int index, int value,
                                              void* ptr, float opt) noexcept;
    HostResult answerAudio(ModuleHandle* handle, int opcode, int index, int value, void* ptr, float opt);
    HostResult answerGui(ModuleHandle* handle, int opcode, int index, int value, void* ptr, float opt);
    HostResult onTransmit(int plug, std::int32_t plugState, std::int32_t clock);
    HostResult writeListText(int pin, int capacity, void* buffer) const;
    void changePin(int pin, PinValue value, std::int32_t plugState, Origin origin);
    const PinInfo& pinChecked(int pin) const;
    void closeAll();

    RequestLog requestLog;
    PinStore store;
    PinRoutes pinRoutes;
    std::unique_ptr<AudioInstance> audioSide;
    std::unique_ptr<GuiInstance> guiSide;
    int depth = 0;
    long dropped = 0;
};

} // namespace host
