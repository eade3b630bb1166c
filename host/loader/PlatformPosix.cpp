// Linux side of the host's platform layer: dlopen and /proc.
#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "CallMarker.h"
#include "HostError.h"
#include "LibraryTarget.h"
#include "LoadedLibraries.h"
#include "LoadErrors.h"
#include "Platform.h"
#include "SharedLibrary.h"

namespace host {

const char* const kLibrarySuffix = ".so";

namespace {
// dlerror repeats the path it was given before its reason; the sentence names the path already.
std::string reasonOnly(const char* error, const std::string& given) {
    if (error == nullptr) return {};
    std::string reason = error;
    const std::string prefix = given + ": ";
    if (reason.compare(0, prefix.size(), prefix) == 0) reason.erase(0, prefix.size());
    return reason;
}

// dlerror names the library it could not find before this phrase: the file itself, or one
// that the file needs.
constexpr std::string_view kNotFound = ": cannot open shared object file";

// A library for another platform first: dlopen's words for it ("wrong ELF class", "invalid ELF
// header", "Exec format error") say neither what it is nor what loads it.
std::optional<LibraryTarget> otherTarget(const std::string& utf8Path) {
    std::ifstream file(utf8Path, std::ios::binary);
    std::vector<unsigned char> head(kLibraryHeaderBytes);
    file.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(file.gcount()));
    const std::optional<LibraryTarget> target = libraryTarget(head);
    if (target && *target != thisBuildTarget()) return target;
    return std::nullopt;
}

std::string loadError(const std::string& utf8Path, const std::string& reason) {
    if (const std::optional<LibraryTarget> other = otherTarget(utf8Path))
        return otherPlatformError(utf8Path, *other, thisBuildTarget());
    const std::size_t at = reason.find(kNotFound);
    if (at == std::string::npos || at == 0) return notLoadableError(utf8Path, reason);
    return missingDependencyError(utf8Path, reason.substr(0, at), "",
                                  "install it, or add the folder that holds it to LD_LIBRARY_PATH");
}
} // namespace

LibraryTarget thisBuildTarget() {
#if defined(__x86_64__)
    return {"Linux", 64, "x86-64"};
#elif defined(__i386__)
    return {"Linux", 32, "x86"};
#elif defined(__aarch64__)
    return {"Linux", 64, "ARM64"};
#elif defined(__arm__)
    return {"Linux", 32, "ARM"};
#else
    return {"Linux", static_cast<int>(sizeof(void*) * 8), "this processor"};
#endif
}

namespace {
// The span of a loaded library's segments: the object whose load bias dlinfo names.
AddressRange imageRange(void* handle) {
    link_map* map = nullptr;
    if (::dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr) return {};
    struct Search {
        ElfW(Addr) bias;
        AddressRange range;
    } search{map->l_addr, {}};
    ::dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data) {
            auto& found = *static_cast<Search*>(data);
            if (info->dlpi_addr != found.bias) return 0;
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                const ElfW(Phdr)& segment = info->dlpi_phdr[i];
                if (segment.p_type != PT_LOAD) continue;
                const std::uintptr_t start = info->dlpi_addr + segment.p_vaddr;
                const std::uintptr_t end = start + segment.p_memsz;
                if (found.range.end == 0 || start < found.range.start) found.range.start = start;
                if (end > found.range.end) found.range.end = end;
            }
            return 1;
        },
        &search);
    return search.range;
}
} // namespace

SharedLibrary::SharedLibrary(const std::string& utf8Path) : filePath(utf8Path) {
    struct stat info {};
    if (utf8Path.empty() || ::stat(utf8Path.c_str(), &info) != 0) {
        throw HostError(noSuchFileError(utf8Path));
    }
    if (S_ISDIR(info.st_mode)) throw HostError(folderNotFileError(utf8Path));
    // A bare file name would make dlopen search the system folders instead of this one.
    const std::string given =
        utf8Path.find('/') == std::string::npos ? "./" + utf8Path : utf8Path;
    ::dlerror();
    {
        const CallMarker loading(filePath.c_str(), "loading the library");
        system = ::dlopen(given.c_str(), RTLD_NOW | RTLD_LOCAL);
    }
    if (system == nullptr) throw HostError(loadError(utf8Path, reasonOnly(::dlerror(), given)));
    noteLoadedLibrary(filePath.c_str(), imageRange(system));
    if (libraryLoadWatcher != nullptr) libraryLoadWatcher(system);
}

SharedLibrary::~SharedLibrary() {
    noteUnloadedLibrary(filePath.c_str());
    const CallMarker unloading(filePath.c_str(), "unloading the library");
    if (system != nullptr) ::dlclose(system);
}

SymbolAddress SharedLibrary::symbol(const char* name) const {
    return reinterpret_cast<SymbolAddress>(::dlsym(system, name));
}

namespace {
// The executable's own thread-local storage: a fixed offset from the thread pointer, never allocated.
thread_local void* callMark = nullptr;
} // namespace

void* threadCallMark() noexcept { return callMark; }

void setThreadCallMark(void* mark) noexcept { callMark = mark; }

} // namespace host
