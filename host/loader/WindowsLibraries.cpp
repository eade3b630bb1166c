#include "WindowsLibraries.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace host {
namespace {
std::string lowered(std::string_view name) {
    std::string text(name);
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// The system DLLs a module library may reasonably import; msvcrt.dll is the C runtime MinGW
// links against and Windows itself ships.
constexpr std::array<std::string_view, 40> kWindowsDlls = {
    "advapi32.dll", "avrt.dll",     "bcrypt.dll",   "comctl32.dll", "comdlg32.dll", "crypt32.dll",
    "d2d1.dll",     "d3d11.dll",    "d3d9.dll",     "dbghelp.dll",  "dsound.dll",   "dwmapi.dll",
    "dwrite.dll",   "dxgi.dll",     "gdi32.dll",    "gdiplus.dll",  "imm32.dll",    "kernel32.dll",
    "kernelbase.dll", "msimg32.dll", "msvcrt.dll",  "ntdll.dll",    "ole32.dll",    "oleaut32.dll",
    "opengl32.dll", "psapi.dll",    "rpcrt4.dll",   "secur32.dll",  "setupapi.dll", "shell32.dll",
    "shlwapi.dll",  "ucrtbase.dll", "user32.dll",   "userenv.dll",  "uxtheme.dll",  "version.dll",
    "winmm.dll",    "winspool.drv", "ws2_32.dll",   "wsock32.dll"};

// Prefixes of the runtimes compilers install: MinGW's GCC runtime, C++ library and threads,
// and Visual C++'s redistributable.
constexpr std::array<std::string_view, 9> kRuntimePrefixes = {
    "libgcc_s_", "libstdc++-", "libwinpthread-", "libatomic-", "libgomp-", "libssp-",
    "msvcp", "vcruntime", "concrt"};
} // namespace

DllOrigin dllOrigin(std::string_view name) {
    const std::string dll = lowered(name);
    if (startsWith(dll, "api-ms-win-") || startsWith(dll, "ext-ms-win-")) return DllOrigin::Windows;
    if (std::find(kWindowsDlls.begin(), kWindowsDlls.end(), dll) != kWindowsDlls.end()) return DllOrigin::Windows;
    for (std::string_view prefix : kRuntimePrefixes) {
        if (startsWith(dll, prefix)) return DllOrigin::CompilerRuntime;
    }
    // Visual C++'s older C runtimes (msvcr100.dll ...), not msvcrt.dll, which Windows ships.
    if (startsWith(dll, "msvcr") && dll != "msvcrt.dll") return DllOrigin::CompilerRuntime;
    return DllOrigin::Other;
}

std::string importAdvice(std::string_view name) {
    switch (dllOrigin(name)) {
    case DllOrigin::Windows: return "it comes with Windows";
    case DllOrigin::CompilerRuntime:
        return "it is the compiler's runtime, which users' machines do not have; link the runtime into the "
               "library (-static-libgcc -static-libstdc++ or -static with MinGW, /MT with Visual C++)";
    case DllOrigin::Other: break;
    }
    return "it is not part of Windows; ship it beside the library, or link it in statically";
}

} // namespace host
