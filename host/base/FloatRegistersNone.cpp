// Processors without x86's registers.
#include "FloatRegisters.h"

namespace host {

const bool kFloatRegistersAvailable = false;

FloatRegisters readFloatRegisters() { return {}; }

void writeFloatRegisters(const FloatRegisters&) {}

} // namespace host
