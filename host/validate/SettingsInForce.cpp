/*
 * Builds the text that names an object's settings for a failure message, either from the values a
 * live object holds or by replaying a plan's value steps up to a block. Both paths feed one
 * formatter, which keeps only non-audio, non-GUI-side inputs.
 */
#include "SettingsInForce.h"

#include <cstdio>
#include <map>
#include <optional>

#include "CheckContext.h"
#include "host/base/SafeText.h"

namespace host {
namespace {
// More would make a line nobody reads; the seed repeats the rest.
constexpr int kMostNamed = 8;

bool isSetting(const PinInfo& pin) {
    return !pin.isOutput() && pin.dataType != PinDataType::Audio && !isGuiSidePin(pin);
}

template <class ValueOf>
std::string named(const PinTable& pins, ValueOf&& valueOf) {
    std::string text;
    int count = 0;
    for (const PinInfo& pin : pins) {
        if (!isSetting(pin)) continue;
        const std::optional<PinValue> value = valueOf(pin);
        if (!value) continue;
        // The count still rises past kMostNamed so the tail can say how many were left out: 11
        // valued settings give 8 named and " and 3 more".
        if (++count > kMostNamed) continue;
        char number[32];
        if (holdsReal(pin.dataType)) {
            std::snprintf(number, sizeof number, "%g", static_cast<double>(value->real));
        } else {
            std::snprintf(number, sizeof number, "%d", static_cast<int>(value->integer));
        }
        // The first entry opens with ", with ", so a module with no valued settings yields an
        // empty string.
        text += (text.empty() ? ", with " : ", ") + oneLine(pin.name) + "=" + number;
    }
    if (count > kMostNamed) text += " and " + std::to_string(count - kMostNamed) + " more";
    return text;
}
} // namespace

std::string settingsInForce(const AudioInstance& object) {
    return named(object.pins(), [&](const PinInfo& pin) { return std::optional(object.readMember(pin.index)); });
}

std::string settingsInForce(const PinTable& pins, const BlockPlan& plan, int block) {
    std::map<int, PinValue> held;
    int blocks = 0;
    for (const PlanStep& step : plan.steps) {
        // This stops at the Process step of block `block`, so every value set before it counts. A
        // later value for the same pin overwrites the earlier one.
        if (step.kind == PlanStep::Kind::Process && blocks++ == block) break;
        if (step.kind == PlanStep::Kind::Signal && isSetting(pins[step.pin]))
            held[step.pin] = step.signal.memberValue();
    }
    return named(pins, [&](const PinInfo& pin) -> std::optional<PinValue> {
        const auto found = held.find(pin.index);
        // Pins the plan never set are left out rather than shown with a default.
        if (found == held.end()) return std::nullopt;
        return found->second;
    });
}

} // namespace host
