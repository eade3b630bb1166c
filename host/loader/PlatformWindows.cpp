// Windows side of the host's platform layer: LoadLibraryW with UTF-16 paths.
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "CallMarker.h"
#include "HostError.h"
#include "LibraryTarget.h"
#include "LoadedLibraries.h"
#include "LoadErrors.h"
#include "PeImports.h"
#include "Platform.h"
#include "SharedLibrary.h"
#include "WindowsLibraries.h"
#include "host/base/Utf16.h"

namespace host {

const char* const kLibrarySuffix = ".dll";

namespace {
std::wstring toWide(const std::u16string& text) { return std::wstring(text.begin(), text.end()); }

std::string toUtf8(const wchar_t* text, DWORD length) { return utf16ToUtf8(std::u16string(text, text + length)); }

std::string systemReason(DWORD code) {
    wchar_t* text = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string reason;
    if (length > 0 && text != nullptr) reason = toUtf8(text, length);
    if (text != nullptr) ::LocalFree(text);
    // Messages name the file as an insert that was not filled in.
    for (std::size_t at = reason.find("%1"); at != std::string::npos; at = reason.find("%1", at)) {
        reason.replace(at, 2, "the file");
    }
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' ||
                               reason.back() == ' ' || reason.back() == '.')) {
        reason.pop_back();
    }
    const std::string number = "Windows error " + std::to_string(code);
    return reason.empty() ? number : number + ": " + reason;
}

// The loaded image, as its own header gives its size.
AddressRange imageRange(HMODULE module) {
    const auto base = reinterpret_cast<std::uintptr_t>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* headers = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + static_cast<std::uintptr_t>(dos->e_lfanew));
    return {base, base + headers->OptionalHeader.SizeOfImage};
}

// An absolute path with backslashes: LoadLibraryW would otherwise search its own folders for a
// bare name, and it does not accept forward slashes.
std::wstring fullPath(const std::wstring& path) {
    const DWORD size = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (size == 0) return path;
    std::wstring full(size, L'\0');
    const DWORD written = ::GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
    if (written == 0 || written >= size) return path;
    full.resize(written);
    return full;
}

// Windows says only "module not found" when a library the file imports is missing: its import
// table names the candidates, and the first one that no search finds is the one. Empty when
// every one is there (then one of theirs is missing).
std::string missingImport(const std::wstring& libraryPath) {
    std::ifstream file(std::filesystem::path(libraryPath), std::ios::binary);
    const std::vector<unsigned char> image((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::wstring folder = libraryPath.substr(0, libraryPath.find_last_of(L"\\/") + 1);
    for (const std::string& name : importedLibraries(image)) {
        // API sets are names the loader resolves itself, not files.
        if (name.rfind("api-ms-", 0) == 0 || name.rfind("ext-ms-", 0) == 0) continue;
        const std::wstring wide(name.begin(), name.end());
        if (::GetModuleHandleW(wide.c_str()) != nullptr) continue;
        if (::GetFileAttributesW((folder + wide).c_str()) != INVALID_FILE_ATTRIBUTES) continue;
        wchar_t found[MAX_PATH];
        if (::SearchPathW(nullptr, wide.c_str(), nullptr, MAX_PATH, found, nullptr) != 0) continue;
        return name;
    }
    return {};
}
} // namespace

LibraryTarget thisBuildTarget() {
#if defined(_M_X64) || defined(__x86_64__)
    return {"Windows", 64, "x86-64"};
#elif defined(_M_ARM64) || defined(__aarch64__)
    return {"Windows", 64, "ARM64"};
#else
    return {"Windows", 32, "x86"};
#endif
}

SharedLibrary::SharedLibrary(const std::string& utf8Path) : filePath(utf8Path) {
    bool valid = true;
    const std::wstring wide = toWide(utf8ToUtf16(utf8Path, &valid));
    if (!valid) throw HostError(notUtf8Error(utf8Path));
    const DWORD attributes = utf8Path.empty() ? INVALID_FILE_ATTRIBUTES
                                              : ::GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) throw HostError(noSuchFileError(utf8Path));
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) throw HostError(folderNotFileError(utf8Path));

    // No message boxes for a file the loader rejects; the caller gets the reason instead.
    DWORD previousMode = 0;
    ::SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &previousMode);
    HMODULE module = nullptr;
    DWORD error = 0;
    const std::wstring full = fullPath(wide);
    {
        const CallMarker loading(filePath.c_str(), "loading the library");
        module = ::LoadLibraryExW(full.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
        error = ::GetLastError();
    }
    ::SetThreadErrorMode(previousMode, nullptr);
    if (module == nullptr) {
        // A library for another platform first: Windows says only "not a valid Win32 application".
        std::ifstream file(std::filesystem::path(full), std::ios::binary);
        std::vector<unsigned char> head(kLibraryHeaderBytes);
        file.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
        head.resize(static_cast<std::size_t>(file.gcount()));
        const std::optional<LibraryTarget> target = libraryTarget(head);
        if (target && *target != thisBuildTarget())
            throw HostError(otherPlatformError(utf8Path, *target, thisBuildTarget()));
    }
    if (module == nullptr && error == ERROR_MOD_NOT_FOUND) {
        const std::string dependency = missingImport(full);
        std::string advice = "put the DLLs it needs in its folder or in a folder on PATH";
        if (!dependency.empty()) {
            advice = dllOrigin(dependency) == DllOrigin::CompilerRuntime
                         ? importAdvice(dependency)
                         : "put it in the folder of the library or in a folder on PATH";
        }
        throw HostError(missingDependencyError(utf8Path, dependency, systemReason(error), advice));
    }
    if (module == nullptr) throw HostError(notLoadableError(utf8Path, systemReason(error)));
    system = module;
    noteLoadedLibrary(filePath.c_str(), imageRange(module));
    if (libraryLoadWatcher != nullptr) libraryLoadWatcher(system);
}

SharedLibrary::~SharedLibrary() {
    noteUnloadedLibrary(filePath.c_str());
    const CallMarker unloading(filePath.c_str(), "unloading the library");
    if (system != nullptr) ::FreeLibrary(static_cast<HMODULE>(system));
}

SymbolAddress SharedLibrary::symbol(const char* name) const {
    // Through the one function type GCC accepts as a stand-in for any other.
    return reinterpret_cast<SymbolAddress>(
        reinterpret_cast<void (*)()>(::GetProcAddress(static_cast<HMODULE>(system), name)));
}

namespace {
// A TLS slot read straight from the thread's own block: no lock, no allocation, null on a thread
// that never set it. Taken before main, so no call to a library comes first.
const DWORD kCallMarkSlot = ::TlsAlloc();
} // namespace

void* threadCallMark() noexcept {
    if (kCallMarkSlot == TLS_OUT_OF_INDEXES) return nullptr;
    const DWORD error = ::GetLastError(); // TlsGetValue clears it, and the caller may be about to read it
    void* mark = ::TlsGetValue(kCallMarkSlot);
    ::SetLastError(error);
    return mark;
}

void setThreadCallMark(void* mark) noexcept {
    if (kCallMarkSlot != TLS_OUT_OF_INDEXES) ::TlsSetValue(kCallMarkSlot, mark);
}

} // namespace host
