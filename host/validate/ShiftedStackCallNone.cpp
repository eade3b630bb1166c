// Every other processor: the ABI fixes the alignment, so there is nothing to shift.
#include "ShiftedStackCall.h"

namespace host {

bool stackShiftAvailable() { return false; }

std::uintptr_t callWithStackShift(void*, const std::uintptr_t*, int, int) { return 0; }

} // namespace host
