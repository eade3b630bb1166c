#include <windows.h>

#include "FreshLibrary.h"

namespace host {

const bool kLoadedFileRemovable = false; // the system holds the file of a loaded image

bool processRuns(std::uint32_t id) {
    const HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, id);
    if (process == nullptr) return ::GetLastError() == ERROR_ACCESS_DENIED;
    const bool running = ::WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    ::CloseHandle(process);
    return running;
}

} // namespace host
