#include "CheckContext.h"

#include "AudioProbe.h"
#include "host/runtime/QuietHost.h"
#include "host/loader/HostError.h"
#include "framework/Opcodes.h"
#include "framework/PinProperties.h"

namespace host {

void fail(const std::string& why) { throw CheckFailed(why); }
void skip(const std::string& why) { throw CheckSkipped(why); }

CheckContext::CheckContext(std::string libraryPath, std::uint64_t runSeed, std::string_view checkName)
    : path(std::move(libraryPath)), generator(SeededRandom::derive(runSeed, checkName)) {}

CheckContext::~CheckContext() = default;

const ModuleLibrary& CheckContext::library() {
    if (!loaded) {
        try {
            loaded = std::make_unique<ModuleLibrary>(path);
        } catch (const HostError&) {
            skip("needs a library that loads and describes its module (see exports.entry-points and "
                 "exports.properties)");
        }
    }
    return *loaded;
}

void CheckContext::requireAudioObject() {
    if (!audio) {
        ModuleObject made = library().makeModule(ModuleKind::Audio, &quietHostCallback, nullptr);
        audio = made.isAudio();
        made.close();
    }
    if (!*audio) skip("needs an audio-side object from makeModule(0, 1) (see exports.make-module)");
}

const PinTable& CheckContext::pins() {
    if (!table) {
        requireAudioObject();
        try {
            AudioProbe probe(library());
            table = probe.pins();
        } catch (const HostError&) {
            skip("needs a pin table that can be read (see pins.records)");
        }
    }
    return *table;
}

bool CheckContext::hasGui() {
    if (!gui) {
        ModuleObject made = library().makeModule(ModuleKind::Gui, &quietHostCallback, nullptr);
        gui = made.isGui();
        guiRefused = made.handle() == nullptr;
        made.close();
    }
    return *gui;
}

void CheckContext::requireGui() {
    pins();
    if (hasGui()) return;
    if (guiRefused) skip("the library has no user-interface side (makeModule(0, 2) answers null)");
    skip("makeModule(0, 2) gives no user-interface object (see exports.make-module)");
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
