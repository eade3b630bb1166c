#include <windows.h>
#include <tlhelp32.h>

#include "LibraryResidence.h"
#include "host/base/Utf16.h"

namespace host {

bool libraryStillLoaded(const std::string& utf8Path) {
    const std::u16string wide = utf8ToUtf16(utf8Path);
    std::wstring path(wide.begin(), wide.end());
    wchar_t full[MAX_PATH * 4];
    const DWORD length = ::GetFullPathNameW(path.c_str(), MAX_PATH * 4, full, nullptr);
    if (length > 0 && length < MAX_PATH * 4) path.assign(full, length);
    return ::GetModuleHandleW(path.c_str()) != nullptr;
}

int threadsInProcess() {
    const HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return -1;
    const DWORD self = ::GetCurrentProcessId();
    int count = 0;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Thread32First(snapshot, &entry); more; more = ::Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID == self) ++count;
        entry.dwSize = sizeof entry;
    }
    ::CloseHandle(snapshot);
    return count;
}

} // namespace host
