#include <signal.h>

#include <cerrno>

#include "FreshLibrary.h"

namespace host {

const bool kLoadedFileRemovable = true; // the mapping keeps the file's contents

bool processRuns(std::uint32_t id) {
    return ::kill(static_cast<pid_t>(id), 0) == 0 || errno == EPERM;
}

} // namespace host
