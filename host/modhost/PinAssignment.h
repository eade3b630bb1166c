// One --set "PIN=VALUE[@TIME]" from the command line, checked against the module's pins: the
// pin found by name, the value read for the pin's data type, and when it takes effect.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/runtime/ModuleInstance.h"
#include "host/runtime/PinTable.h"
#include "host/runtime/PinValue.h"

namespace host {

struct ChangeTime {
    enum class Unit { Samples, Seconds };
    double amount = 0.0;
    Unit unit = Unit::Samples;

    // The sample index at `sampleRate`, rounded to the nearest sample.
    std::int64_t sampleAt(double sampleRate) const;
};

// "1.5s", "250ms" or a sample number; `where` names the argument in the message. Throws
// UsageError.
ChangeTime parseChangeTime(const std::string& text, const std::string& where);

struct PinAssignment {
    int pin = -1;
    PinValue value;          // float and audio pins in `real`, all others in `integer`
    std::string text;        // the value as given, for messages and titles
    bool timed = false;      // "@TIME" was given
    ChangeTime at;           // when, if timed
};

// Finds a pin by its exact name, or else by a name that differs only in case and surrounding
// blanks ("choose by" finds "Choose by "), when exactly one pin fits. Throws UsageError naming
// the valid pins.
int findPinByName(const PinTable& pins, const std::string& name, const std::string& moduleName);

// Reads `valueText` for pin `pin`: numbers for float and audio pins, whole numbers for
// integers, 1/0, true/false, on/off, yes/no for booleans, and for list pins an item's text or
// a 16-bit value. Throws UsageError.
PinValue parsePinValue(const PinInfo& pin, const std::string& valueText);

// Parses "PIN=VALUE" or, with `allowTime`, "PIN=VALUE@TIME" where TIME is "1.5s", "250ms" or
// a sample index. Only inputs and properties can be set. Throws UsageError.
PinAssignment parsePinAssignment(const PinTable& pins, const std::string& argument,
                                 const std::string& moduleName, bool allowTime);

std::vector<PinAssignment> parsePinAssignments(const PinTable& pins, const std::vector<std::string>& arguments,
                                               const std::string& moduleName, bool allowTime);

// Makes the change on `instance` as the host's own: audio pins become a constant buffer, float
// pins take the float, all others the integer.
void applyPinAssignment(ModuleInstance& instance, const PinAssignment& assignment);


} // namespace host
