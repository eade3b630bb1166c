#include "ObjectKinds.h"

namespace host {
namespace {
// The probe objects are never opened; whatever they might ask is answered with 0.
HostResult MODULE_ABI answerNothing(ModuleHandle*, int, int, int, void*, float) noexcept { return 0; }

bool creates(const ModuleLibrary& library, ModuleKind kind, std::uint32_t magic) {
    ModuleHandle* made = library.makeModule(kind, &answerNothing, nullptr);
    if (made == nullptr) return false;
    // Without the right magic word the record's dispatch entry cannot be trusted, not even
    // to close it: such an object is left alone. The kind counts as offered, so that making it
    // for real reports the broken handle.
    if (made->magic != magic) return true;
    if (kind == ModuleKind::Audio) {
        auto* handle = reinterpret_cast<AudioModuleHandle*>(made);
        handle->dispatch(made, static_cast<int>(AudioDispatch::Close), 0, 0, nullptr, 0.0f);
    } else {
        auto* handle = reinterpret_cast<GuiModuleHandle*>(made);
        handle->dispatch(made, static_cast<int>(GuiDispatch::Close), 0, 0, nullptr, 0.0f);
    }
    return true;
}
} // namespace

ObjectKinds probeObjectKinds(const ModuleLibrary& library) {
    ObjectKinds kinds;
    kinds.audio = creates(library, ModuleKind::Audio, kAudioHandleMagic);
    kinds.userInterface = creates(library, ModuleKind::Gui, kGuiHandleMagic);
    return kinds;
}

} // namespace host
