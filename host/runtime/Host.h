// The host's side of one module instance: its answer to every request either object makes,
// written once, behind the one HostCallback (Host::entry, with the host as the host handle);
// the pin store both objects share; and the one queue of pin changes, whoever makes them
// (README.md, "Answers to the modules" and "Routing"). The objects stay their owner's: it
// attaches them so that the host can answer, tell and route. A host with no pins and no
// objects is the quiet host: no plugs, a clock of 0, zeros written into the caller's cell,
// empty texts and lists. Everything runs on the thread that calls in; nothing is thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "AudioInstance.h"
#include "GuiInstance.h"
#include "PinRoutes.h"
#include "PinStore.h"
#include "PinTable.h"
#include "RequestLog.h"
#include "RequestWatcher.h"
#include "framework/ModuleAbi.h"
#include "framework/ModuleHandle.h"
#include "framework/Plug.h"

namespace host {

// Where a pin change goes once it is stored.
enum class ChangeDelivery {
    // Queued and routed when the outermost call into an object has returned, so that no object
    // is entered from inside a call into either; no object hears of its own change.
    Queued,
    // The user-interface object is told at once, also from inside the request that made the
    // change and of its own changes, at most kMaxTellingDepth deep: how other hosts may behave.
    AtOnce,
    // Stored and watched only: for a probe that drives one object by hand.
    Kept,
};

struct HostOptions {
    ChangeDelivery delivery = ChangeDelivery::Queued;
    std::size_t logCapacity = 0;        // requests kept in the log; 0 keeps none
    RequestWatcher* watcher = nullptr;  // not owned; told of every request and transmission
};

class Host {
public:
    explicit Host(const HostOptions& options = {});
    // With the pins of a module whose audio-side object the host does not run.
    Host(const HostOptions& options, const PinTable& pins);
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // The one HostCallback. Give it to makeModule with this host's address as the host handle.
    // A request is answered when its first word is the handle of an object made for this host
    // (host/loader/HandleRegistry.h), or comes from inside makeModule; any other word, and inside
    // a call into an object the handle of another host's object, is refused with 0, and the host
    // of the object being called is told (RequestWatcher::refused).
    static HostResult MODULE_ABI entry(ModuleHandle* caller, int opcode, int index, int value, void* ptr,
                                       float opt) noexcept;

    // ---- what the host answers for; each object stays its owner's and must outlive its attachment ----
    // The audio-side object, whose pins become the host's.
    void attach(AudioInstance& audio);
    // The pins, for a host without an audio-side object.
    void setPins(const PinTable& table);
    void attach(GuiInstance& gui);

    const PinTable& pins() const { return pinTable; }
    const PinRoutes& routes() const { return pinRoutes; }
    PinSlot& slot(int pin) { return store[pin]; }
    const PinSlot& slot(int pin) const { return store[pin]; }

    // ---- calls into the objects ----
    // Every call the host makes into an object: counted while it runs, and the changes it made
    // routed once the outermost call has returned.
    template <class Call>
    void call(Call&& into);
    // [ui thread] dispatch 0 to the user-interface object; from then on it hears of changes.
    HostResult openGui(bool keepPinValues);
    // [ui thread] dispatch 1 to the user-interface object, once; its answer.
    HostResult closeGui();
    // [ui thread] any dispatch request to the user-interface object; 0 without one.
    HostResult dispatchToGui(int opcode, int index = 0, int value = 0, void* ptr = nullptr, float opt = 0.0f);
    // Closes the user-interface object, then the audio object; what they change meanwhile goes
    // nowhere, and the host is left idle.
    void closeObjects();

    // ---- pin changes made by the host: stored, written into the audio object's member, an
    // Event when the pin has a plug and is not an output, told to the user-interface object
    // when the pin is its own. `value` is normalised to the pin's data type. ----
    void change(int pin, PinValue value, std::int32_t plugState = kPlugChangedOnce);
    // The list request 17 answers for `pin` from now on; an open user-interface object is told
    // with dispatch 11.
    void wireList(int pin, const std::string& listText);

    // ---- notifications from inside requests (ChangeDelivery::AtOnce) ----
    // Whether tellGuiAtOnce would reach an open user-interface object now.
    bool canTellGuiAtOnce() const;
    // Dispatch 7 for `pin` (any index, also one past the last), at once, unless that nests past
    // kMaxTellingDepth.
    void tellGuiAtOnce(int pin);

    const RequestLog& log() const { return requestLog; }
    void clearLog() { requestLog.clear(); }
    // Changes given up because the objects kept answering each other's changes past
    // kMaxChangesPerCall, or more piled up than the queue holds.
    long droppedChanges() const { return dropped; }
    // How deep the host's calls into the objects have nested so far: 1 as long as no object
    // was called from inside a call into either.
    int deepestCallNesting() const { return deepestNesting; }
    // Requests refused because their first word was not the calling object's handle.
    long refusedRequests() const { return refusals; }

    // Changes routed after one outermost call, those they set off included; two objects echoing
    // each other would otherwise keep the host busy forever.
    static constexpr int kMaxChangesPerCall = 1024;
    static constexpr int kMaxTellingDepth = 4;

private:
    // Who changed a pin: the host (its own changes, and its routes carrying a transmission on),
    // the user-interface object (request 15) or the audio object (transmit).
    enum class Origin { Host, Gui, Audio };
    struct PendingChange {
        int pin;
        PinValue value;
        std::int32_t plugState;
        Origin origin;
    };
    // Marks the host busy for as long as it lives: calls into objects made meanwhile leave their
    // changes in the queue for the outermost one.
    class Busy {
    public:
        explicit Busy(Host& host) : owner(host), previous(host.busy) { owner.busy = true; }
        ~Busy() { owner.busy = previous; }
        Busy(const Busy&) = delete;
        Busy& operator=(const Busy&) = delete;
        bool outermost() const { return !previous; }

    private:
        Host& owner;
        bool previous;
    };

    HostResult answer(const HostRequest& request);
    void refuse(const HostRequest& request, const void* word);
    HostResult answerAudio(const HostRequest& request);
    HostResult answerGui(const HostRequest& request);
    HostResult takeTransmission(const HostRequest& request);
    void stored(int pin, PinValue value, std::int32_t plugState, Origin origin);
    void deliver(const PendingChange& change);
    void routeQueued();

    HostOptions options;
    PinTable pinTable;
    PinStore store;
    PinRoutes pinRoutes;
    RequestLog requestLog;
    AudioInstance* audio = nullptr; // not owned
    GuiInstance* gui = nullptr;     // not owned
    bool guiOpen = false;
    std::vector<PendingChange> pending; // capacity reserved: queueing never allocates
    std::size_t nextPending = 0;
    bool busy = false; // the one guard: a call into an object, or the routing, is on the stack
    int nesting = 0;
    int deepestNesting = 0;
    int tellingDepth = 0;
    long dropped = 0;
    long refusals = 0;
};

template <class Call>
void Host::call(Call&& into) {
    const Busy working(*this);
    ++nesting;
    if (nesting > deepestNesting) deepestNesting = nesting;
    try {
        into();
    } catch (...) {
        --nesting;
        throw;
    }
    --nesting;
    if (working.outermost()) routeQueued();
}

} // namespace host
