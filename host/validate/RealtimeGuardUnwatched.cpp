// The guard where nothing is watched (sanitizer builds): it counts nothing and says
// why, in the words CMake gives as MODHOST_REALTIME_UNWATCHED_REASON.
#include "RealtimeGuard.h"

namespace host::realtime_guard {

bool available() { return false; }
bool watchesProgram() { return false; }
const char* unavailableReason() { return MODHOST_REALTIME_UNWATCHED_REASON; }
void reset() noexcept {}
RealtimeTally tally() noexcept { return {}; }

} // namespace host::realtime_guard
