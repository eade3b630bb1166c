#include "CheckContext.h"

#include <bit>
#include <cstdio>

#include <map>

#include "AudioProbe.h"
#include "host/runtime/Host.h"
#include "host/loader/HostError.h"
#include "host/loader/SharedLibrary.h"
#include "framework/LibraryExports.h"
#include "framework/Opcodes.h"
#include "framework/PinProperties.h"

namespace host {
namespace {
// Whether the file loads and has both exports: what exports.entry-points checks.
bool loadsWithExports(const std::string& path) {
    try {
        const SharedLibrary library(path);
        return library.symbol(kGetModulePropertiesExport) != nullptr && library.symbol(kMakeModuleExport) != nullptr;
    } catch (const HostError&) {
        return false;
    }
}

// One more handle on the library of every check, held until the process ends, as a host keeps
// a library while its session runs: a library whose thread outlives its unloading crashes only
// lifecycle.unload-reload, which lets go of it, and not whichever check comes next. Never
// destroyed, so nothing unloads at exit either.
std::map<std::string, SharedLibrary>& heldLibraries() {
    static auto* held = new std::map<std::string, SharedLibrary>();
    return *held;
}

// What makeModule(0, kind) answered, closed again at once; a quiet host answers it meanwhile.
struct MadeOnce {
    bool ofKind;  // an object of the kind asked for
    bool refused; // null
};

MadeOnce makeOnce(const ModuleLibrary& library, ModuleKind kind) {
    Host quiet;
    ModuleObject made = library.makeModule(kind, &Host::entry, &quiet);
    const MadeOnce answered{made.kind() == kind, made.handle() == nullptr};
    made.close();
    return answered;
}

void holdLoaded(const std::string& path) {
    try {
        heldLibraries().try_emplace(path, path);
    } catch (const HostError&) {
        // A library that does not load: the check says so itself.
    }
}
} // namespace

void fail(const std::string& why) { throw CheckFailed(why); }
void skip(const std::string& why) { throw CheckSkipped(why); }
void blocked(const std::string& prerequisite, const std::string& why) { throw CheckBlocked(prerequisite, why); }
void blockedByLoad(const std::string& loadError) {
    blocked("exports.entry-points", "needs a library that loads: " + loadError);
}

void expectClosed(HostResult answer, const std::string& what) {
    if (answer != 1) fail("dispatch 1 (close) of " + what + " answered " + std::to_string(answer) + " instead of 1");
}

std::string sampleText(float sample) {
    char text[48];
    std::snprintf(text, sizeof text, "%.9g (0x%08x)", static_cast<double>(sample),
                  static_cast<unsigned>(std::bit_cast<std::uint32_t>(sample)));
    return text;
}

CheckContext::CheckContext(std::string libraryPath, std::uint64_t runSeed, std::string_view checkName,
                           bool strictMode)
    : path(std::move(libraryPath)), generator(SeededRandom::derive(runSeed, checkName)), strictRun(strictMode) {
    holdLoaded(path); // before the check loads it in any way of its own
}

CheckContext::~CheckContext() = default;

void CheckContext::requireLoads() {
    try {
        const SharedLibrary loads(path);
    } catch (const HostError& error) {
        blockedByLoad(error.what());
    }
}

const ModuleLibrary& CheckContext::library() {
    if (!loaded) {
        try {
            loaded = std::make_unique<ModuleLibrary>(path);
        } catch (const HostError& error) {
            blocked(loadsWithExports(path) ? "exports.properties" : "exports.entry-points",
                    std::string("needs a library that loads and describes its module: ") + error.what());
        }
    }
    return *loaded;
}

void CheckContext::requireAudioObject() {
    if (!audio) audio = makeOnce(library(), ModuleKind::Audio).ofKind;
    if (!*audio) blocked("exports.make-module", "needs an audio-side object from makeModule(0, 1)");
}

const PinTable& CheckContext::pins() {
    if (!table) {
        requireAudioObject();
        try {
            AudioProbe probe(library());
            table = probe.pins();
        } catch (const HostError&) {
            blocked("pins.records", "needs a pin table that can be read");
        }
    }
    return *table;
}

bool CheckContext::hasGui() {
    if (!gui) {
        const MadeOnce made = makeOnce(library(), ModuleKind::Gui);
        gui = made.ofKind;
        guiRefused = made.refused;
    }
    return *gui;
}

void CheckContext::requireGui() {
    pins();
    if (hasGui()) return;
    if (guiRefused) skip("the library has no user-interface side (makeModule(0, 2) answers null)");
    blocked("exports.make-module", "makeModule(0, 2) gives no user-interface object");
}

void CheckContext::unloadLibrary() {
    loaded.reset();
    heldLibraries().erase(path);
}

void CheckContext::requireAudioPins() {
    for (const PinInfo& pin : pins()) {
        if (pin.dataType == PinDataType::Audio) return;
    }
    skip("the module has no audio pins");
}

bool isAudioInput(const PinInfo& pin) {
    return pin.dataType == PinDataType::Audio && pin.direction != PinDirection::Output;
}

bool isAudioOutput(const PinInfo& pin) {
    return pin.dataType == PinDataType::Audio && pin.direction == PinDirection::Output;
}

bool isGuiSidePin(const PinInfo& pin) { return (pin.flags & PinFlags::kGuiSide) != 0; }

} // namespace host
