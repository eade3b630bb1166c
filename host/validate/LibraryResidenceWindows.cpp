/*
 * Asks Windows whether the library at a UTF-8 path is still mapped in this process, by widening
 * the path, making it absolute and looking it up with GetModuleHandleW.
 */
#include <windows.h>

#include "LibraryResidence.h"
#include "host/base/Utf16.h"

namespace host {

const char* const kWhyLibraryStaysLoaded = "FreeLibrary left it loaded: it holds a reference to itself";

bool libraryStillLoaded(const std::string& utf8Path) {
    const std::u16string wide = utf8ToUtf16(utf8Path);
    std::wstring path(wide.begin(), wide.end());
    wchar_t full[MAX_PATH * 4];
    const DWORD length = ::GetFullPathNameW(path.c_str(), MAX_PATH * 4, full, nullptr);
    // The full path is used only when GetFullPathNameW succeeds and fits the buffer; otherwise the
    // path is looked up as given.
    if (length > 0 && length < MAX_PATH * 4) path.assign(full, length);
    return ::GetModuleHandleW(path.c_str()) != nullptr;
}

} // namespace host
