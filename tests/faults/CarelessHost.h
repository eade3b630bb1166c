// A host that answers the way a careless one might. It drives a real module library through
// its two exports like the reference host does (host/), but each of its answers can be
// switched to a fault: no HostCallback at all, a wrong plug count, no buffers, a list text
// without terminator or larger than asked, a value cell left alone or half written, a null
// text, a pin change answered by a notification for the same pin. Every sample buffer it hands
// out sits between two guard zones, so a write outside the block shows even without a
// sanitizer (under Wine).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "framework/Event.h"
#include "framework/ModuleAbi.h"
#include "framework/ModuleHandle.h"
#include "host/loader/ModuleLibrary.h"
#include "host/runtime/PinTable.h"

namespace faults {

// Request 17, the list text.
enum class ListTextFault {
    None,
    Unterminated, // the whole capacity filled, no terminator
    Oversized,    // as Unterminated, and the answer claims thousands of units more
    Untouched,    // nothing written, 0 answered
};

// Request 14, the value of a pin.
enum class CellFault {
    None,
    Untouched,   // the cell left as the module gave it
    LowHalfOnly, // only the low 16 bits written
};

struct Faults {
    bool noCallback = false;       // makeModule gets a null HostCallback
    std::optional<int> plugCount = std::nullopt; // request 14 on the audio side answers this
    bool noBuffers = false;        // request 7 answers null and no audio member gets a buffer
    bool scribbleOnNotice = false; // request 11: the whole 100-byte buffer overwritten
    ListTextFault listText = ListTextFault::None;
    CellFault cell = CellFault::None;
    bool nullText = false;          // request 7 on the user-interface side answers null
    bool echoEveryWrite = false;    // request 15 first notifies the object of that very pin
};

enum class Side { Audio = 1, Gui = 2 };

struct Request {
    Side side;
    int opcode;
    int index;
    int value;
};

class CarelessHost {
public:
    static constexpr int kBlockSize = 64;
    // Floats on each side of every buffer; a NaN with a payload no arithmetic produces.
    static constexpr std::size_t kGuardSamples = 16;
    static constexpr std::uint32_t kGuardBits = 0x7FA5A5A5u;

    // Reads the pin table from a first audio-side object (created, described, closed).
    CarelessHost(const host::ModuleLibrary& library, const Faults& faults);
    ~CarelessHost(); // closes whatever is still open
    CarelessHost(const CarelessHost&) = delete;
    CarelessHost& operator=(const CarelessHost&) = delete;

    const host::PinTable& pins() const { return pinTable; }

    // ---- audio side ----
    // makeModule kind 1; the members get their buffers (unless noBuffers). Not opened.
    void makeAudio();
    HostResult dispatchAudio(int opcode, int index = 0, int value = 0, void* ptr = nullptr,
                             float opt = 0.0f);
    void openAudio();
    // Through the event entry, without touching any member first.
    void sendEvent(Event* event);
    void deliver(int plug, std::int32_t plugState); // an Event of type 0
    // Handle word 6 as it is now; the clock advances by `count` when it is not negative.
    void process(int offset, int count);
    HostResult closeAudio(); // dispatch 1; 0 when there was no object
    // The raw handle, for faults no well-behaved host commits.
    AudioModuleHandle* audioHandle() const { return reinterpret_cast<AudioModuleHandle*>(audio.handle()); }

    // A member of the audio object, written and read with the width of the pin's data type.
    void setMember(int pin, std::int32_t integer, float real = 0.0f);
    std::int32_t integerMember(int pin) const;
    std::span<float> buffer(int pin); // the host's block for an audio pin
    bool guardsIntact() const;

    // ---- user-interface side ----
    void makeGui(); // makeModule kind 2; not opened
    HostResult dispatchGui(int opcode, int index = 0, int value = 0, void* ptr = nullptr,
                           float opt = 0.0f);
    HostResult closeGui();
    bool hasGui() const { return gui.handle() != nullptr; }
    // What request 14 answers for a pin from now on.
    void setPinBits(int pin, std::uint32_t bits) { pinBits[pin] = bits; }
    void setPinFloat(int pin, float value);
    void setListText(std::u16string text) { listText = std::move(text); }

    // ---- what the objects asked ----
    const std::vector<Request>& requests() const { return log; }
    int count(Side side, int opcode) const;
    // The values written to a pin with request 15, in order.
    std::vector<std::int32_t> writesTo(int pin) const;
    void clearLog() { log.clear(); }

private:
    static HostResult MODULE_ABI callback(ModuleHandle* caller, int opcode, int index, int value,
                                          void* ptr, float opt);
    HostResult answerAudio(int opcode, int index, int value, void* ptr);
    HostResult answerGui(int opcode, int index, int value, void* ptr, float opt);
    HostResult writeListText(int capacity, void* buffer) const;
    HostCallback callbackToGive() const;

    const host::ModuleLibrary& library;
    Faults faults;
    host::PinTable pinTable;
    host::ModuleObject audio;
    host::ModuleObject gui;
    std::vector<std::vector<float>> guarded; // by pin; guard, block, guard for audio pins
    std::int32_t clock = 0;
    std::map<int, std::uint32_t> pinBits;    // values request 14 answers; absent pins read 0
    std::map<int, std::string> pinTexts;     // texts request 6 gave
    std::u16string listText;
    std::vector<Request> log;
    int echoDepth = 0;
};

} // namespace faults
