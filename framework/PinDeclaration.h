// One pin of an audio-side module, declared once as a member: its description for the host,
// its value member and, from open on, its plug.
#pragma once

#include <cstdint>

#include "PinProperties.h"
#include "Plug.h"

class AudioModuleBase;
class PinnedAudioModule;

// Which object of the module a pin belongs to. A user-interface pin gets no plug on the audio
// side; a pin of both sides gets one all the same.
enum class PinSide {
    Audio,
    UserInterface,
    Both,
};

// The values a number pin is read within. An unset bound is no bound; a range reads NaN as its
// low end, or as its high end when only that is set.
struct PinRange {
    double low = -kUnbounded;
    double high = kUnbounded;

    static constexpr double kUnbounded = 1e300;
    constexpr bool hasLow() const { return low > -kUnbounded; }
    constexpr bool hasHigh() const { return high < kUnbounded; }
    constexpr bool limits() const { return hasLow() || hasHigh(); }
};

struct PinOptions {
    const char* defaultText = nullptr; // the value as the host shows it first, e.g. "0"
    const char* listText = nullptr;    // list pins: "Item=value,Item,..."
    PinRange range = {};               // number pins: what value() reads within
    PinSide side = PinSide::Audio;
    std::int32_t hostFlags = 0;        // bits only the host reads, passed on unchanged
    bool repeatsForExtraPlugs = false; // the last pin only: plugs the host adds beyond it
};

class PinDeclaration {
public:
    PinDeclaration(const PinDeclaration&) = delete;
    PinDeclaration& operator=(const PinDeclaration&) = delete;

    const char* name() const { return pinName; }
    int index() const { return pinIndex; }
    PinDirection direction() const { return pinDirection; }
    PinDataType dataType() const { return pinDataType; }
    const PinOptions& options() const { return pinOptions; }
    // The flags word the host receives: the side bits and the host's own.
    std::int32_t flags() const;

    // From open on: whether the host made a plug for this pin, and its last delivered state.
    bool hasPlug() const { return plug != nullptr; }
    PlugState plugState() const { return plug != nullptr ? PlugState(plug->state) : kPlugStatic; }

    // [any thread] host request 0 through this pin's plug at the current sample clock; nothing
    // when the host made no plug for it.
    void announce(PlugState state) const;

protected:
    PinDeclaration(PinnedAudioModule& module, const char* name, PinDirection direction,
                   PinDataType dataType, const PinOptions& options, void* valueMember);
    ~PinDeclaration() = default;

private:
    friend class PinnedAudioModule;

    // Writes the words the pin needs; those it has no value for stay as the caller cleared them.
    void describe(PinProperties& out) const;

    PinnedAudioModule& module; // not owned: the module this pin is a member of
    const char* pinName;
    PinDirection pinDirection;
    PinDataType pinDataType;
    PinOptions pinOptions;
    void* valueMember;            // this pin's own value, where the host writes it
    int pinIndex = 0;             // declaration order
    PinDeclaration* next = nullptr;
    Plug* plug = nullptr;         // not owned: the module's plug table, bound at open
};
