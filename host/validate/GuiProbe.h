// A user-interface-side object run by the validator's own small host: it keeps the values,
// texts and lists of the module's pins, tells the object about changes of its own pins (also
// while the object is still inside the request that made them) and, when asked to, sends
// further pin-change notifications from inside any request the object makes, to see that the
// object copes with notifications arriving while it works.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "SeededRandom.h"
#include "host/loader/ModuleLibrary.h"
#include "host/runtime/GuiInstance.h"
#include "host/runtime/PinTable.h"

namespace host {

class GuiProbe {
public:
    // Creates the object (makeModule, kind 2); once it is open, `nestPercent` of its requests
    // get a notification for a random pin first, nested at most kMaxDepth deep. Throws
    // HostError like GuiInstance.
    GuiProbe(const ModuleLibrary& library, const PinTable& pins, std::uint64_t seed, int nestPercent);
    GuiProbe(const GuiProbe&) = delete;
    GuiProbe& operator=(const GuiProbe&) = delete;

    HostResult open(bool keepPinValues);
    HostResult dispatch(int opcode, int index = 0, int value = 0, void* ptr = nullptr, float opt = 0.0f);
    // Dispatch 1, once; its answer.
    HostResult close();

    // A change made by the host: stored, and told to the object when the pin is its own.
    void setPin(int pin, std::int32_t integer, float real);
    // The list request 17 answers for `pin` from now on; an open object is told with dispatch 11.
    void setList(int pin, const std::string& listText);

    long requestsMade() const { return requests; }
    long nestedNotifications() const { return nested; }
    // The first request that broke the contract ("request 14 for pin 12, which does not exist").
    const std::string& firstBreach() const { return breach; }

    static constexpr int kMaxDepth = 4;

private:
    static HostResult MODULE_ABI callback(ModuleHandle* handle, int opcode, int index, int value, void* ptr,
                                          float opt) noexcept;
    HostResult answer(int opcode, int index, int value, void* ptr, float opt);
    void notify(int pin);
    void noteBreach(const std::string& what);
    bool isFloatPin(int pin) const;

    PinTable pinTable;
    std::vector<std::uint32_t> cells; // each pin's value as the 32 bits request 14 writes
    std::vector<std::string> texts;
    std::vector<std::u16string> lists;
    SeededRandom random;
    int nestPercent;
    int depth = 0;
    bool opened = false;
    long requests = 0;
    long nested = 0;
    std::string breach;
    GuiInstance object; // last: made once the probe can answer its requests
};

} // namespace host
