// A user-interface-side object run by the host as other hosts may run it: every change of one of
// its own pins is told to it at once, also while it is still inside the request that made the
// change, and, when asked to, further notifications arrive from inside any request it makes,
// to see that the object copes with notifications arriving while it works.
#pragma once

#include <cstdint>
#include <string>

#include "RefusedRequests.h"
#include "SeededRandom.h"
#include "host/loader/ModuleLibrary.h"
#include "host/runtime/GuiInstance.h"
#include "host/runtime/Host.h"
#include "host/runtime/PinTable.h"

namespace host {

class GuiProbe : private RequestWatcher {
public:
    // Creates the object (makeModule, kind 2); once it is open, `nestPercent` of its requests
    // get a notification for a random pin first, nested at most kMaxDepth deep. Throws
    // HostError like GuiInstance.
    GuiProbe(const ModuleLibrary& library, const PinTable& pins, std::uint64_t seed, int nestPercent);
    GuiProbe(const GuiProbe&) = delete;
    GuiProbe& operator=(const GuiProbe&) = delete;

    HostResult open(bool keepPinValues) { return host.openGui(keepPinValues); }
    HostResult dispatch(int opcode, int index = 0, int value = 0, void* ptr = nullptr, float opt = 0.0f) {
        return host.dispatchToGui(opcode, index, value, ptr, opt);
    }
    // Dispatch 1, once; its answer.
    HostResult close() { return host.closeGui(); }

    // A change made by the host: stored, and told to the object when the pin is its own.
    void setPin(int pin, std::int32_t integer, float real);
    // The list request 17 answers for `pin` from now on; an open object is told with dispatch 11.
    void setList(int pin, const std::string& listText) { host.wireList(pin, listText); }

    long requestsMade() const { return requests; }
    long nestedNotifications() const { return nested; }
    // The first request that broke the contract ("request 14 for pin 12, which does not exist").
    const std::string& firstBreach() const { return breach; }
    // Requests the host refused: their first word was not the object's handle.
    const RefusedRequests& refusedRequests() const { return refusals; }

    static constexpr int kMaxDepth = Host::kMaxTellingDepth;

private:
    void requested(const HostRequest& request) override;
    void refused(const HostRequest& request, const void* word) noexcept override { refusals.note(request, word); }

    SeededRandom random;
    int nestPercent;
    long requests = 0;
    long nested = 0;
    std::string breach;
    RefusedRequests refusals;
    Host host;          // tells the object at once
    GuiInstance object; // last: made once the host can answer its requests
};

} // namespace host
