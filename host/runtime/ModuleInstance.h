// One module instance in the host: its audio-side object, its user-interface-side object when
// asked for, and the Host that answers both, keeps the pins they share and routes between them
// (README.md, "Routing").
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
#include "Host.h"
#include "PinRoutes.h"
#include "RequestLog.h"
#include "host/loader/ModuleLibrary.h"
#include "framework/Plug.h"

namespace host {

// Whether an instance has a user-interface-side object (kind 2).
enum class UserInterface {
    None,      // the audio side alone
    IfOffered, // when the library makes one
    Required,  // the library must make one
};

struct InstanceOptions {
    UserInterface userInterface = UserInterface::None;
    int blockSize = 1024;        // samples per buffer, told to the object with dispatch 3
    float sampleRate = 44100.0f; // told with dispatch 2
    bool honourSleep = true;     // false: keep calling the object after request 10
    std::size_t logCapacity = 4096; // requests kept in the log; 0 keeps none
    RequestWatcher* watcher = nullptr; // not owned; told of every request and transmission
    // (pin, list text) pairs wired before the user-interface object opens.
    std::vector<std::pair<int, std::string>> wiredLists;
};

class ModuleInstance {
public:
    // Creates the audio-side object, reads its pins, fills every pin with its default, opens it
    // and then, as `userInterface` says, creates and opens the user-interface-side object.
    // Throws HostError (with whatever was created already closed again).
    explicit ModuleInstance(const ModuleLibrary& library, const InstanceOptions& options = {});
    ~ModuleInstance(); // closes the user-interface object, then the audio object
    ModuleInstance(const ModuleInstance&) = delete;
    ModuleInstance& operator=(const ModuleInstance&) = delete;

    const PinTable& pins() const { return audioSide->pins(); }
    const PinRoutes& routes() const { return host.routes(); }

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
    const std::string& pinText(int pin) const;

    // What the store holds for a pin now.
    PinValue pinValue(int pin) const;
    // What the audio object last sent on an output, if it sent anything yet.
    std::optional<Transmission> latestTransmission(int pin) const;
    long transmissionCount(int pin) const;

    // ---- running ----
    // [audio thread] one call of the process function; see AudioInstance::process.
    bool process(int sampleOffset, int sampleCount);
    bool processBlock() { return process(0, audioSide->blockSize()); }
    // [main thread] dispatch 3: a new block size, at most the one the instance was made with.
    void setBlockSize(int samples);
    // [ui thread] any request to the user-interface object, with what it changes routed after
    // it returns; 0 without one.
    HostResult dispatchToGui(GuiDispatch opcode, int index = 0, int value = 0, void* ptr = nullptr,
                             float opt = 0.0f);
    std::int32_t clock() const { return audioSide->clock(); }
    bool sleeping() const { return audioSide->sleeping(); }

    const RequestLog& log() const { return host.log(); }
    void clearLog() { host.clearLog(); }
    // Changes given up because the objects kept answering each other's changes past
    // kMaxChangesPerCall, or more piled up inside one call than the queue holds.
    long droppedChanges() const { return host.droppedChanges(); }
    // How deep the host's calls into the objects have nested so far: 1 as long as no object
    // was called from inside a call into either.
    int deepestCallNesting() const { return host.deepestCallNesting(); }

    AudioInstance& audio() { return *audioSide; }
    GuiInstance* gui() { return guiSide.get(); }

    // Changes routed after one call into an object, those they set off included; two objects
    // echoing each other would otherwise keep the host busy forever.
    static constexpr int kMaxChangesPerCall = Host::kMaxChangesPerCall;

private:
    const PinInfo& pinChecked(int pin) const;

    Host host; // first: the objects ask it from makeModule on
    std::unique_ptr<AudioInstance> audioSide;
    std::unique_ptr<GuiInstance> guiSide;
};

} // namespace host
