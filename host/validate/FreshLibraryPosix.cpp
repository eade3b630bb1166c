#include <signal.h>

#include <cerrno>
#include <limits>

#include "FreshLibrary.h"

namespace host {

const bool kLoadedFileRemovable = true; // the mapping keeps the file's contents

bool processRuns(std::uint32_t id) {
    // A number pid_t reads as negative would name a process group.
    if (id == 0 || id > static_cast<std::uint32_t>(std::numeric_limits<pid_t>::max())) return false;
    return ::kill(static_cast<pid_t>(id), 0) == 0 || errno == EPERM;
}

} // namespace host
