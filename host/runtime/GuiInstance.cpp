#include "GuiInstance.h"

#include "RealtimeSection.h"

namespace host {

GuiInstance::GuiInstance(const ModuleLibrary& library, HostCallback callback, void* hostHandle)
    : code(library.keepLoaded()) {
    moduleHandle =
        reinterpret_cast<GuiModuleHandle*>(library.makeCheckedModule(ModuleKind::Gui, callback, hostHandle));
}

GuiInstance::~GuiInstance() { close(); }

void GuiInstance::open(bool keepPinValues) { dispatch(GuiDispatch::Open, keepPinValues ? 1 : 0); }

void GuiInstance::notifyPinChanged(int pin) { dispatch(GuiDispatch::PinValueChanged, pin); }

HostResult GuiInstance::dispatch(GuiDispatch opcode, int index, int value, void* ptr, float opt) {
    if (moduleHandle == nullptr) return 0;
    // Not the audio path, even when a route calls the object from inside an audio-side call.
    const RealtimeSection notAudioPath(false);
    return moduleHandle->dispatch(reinterpret_cast<ModuleHandle*>(moduleHandle),
                                  static_cast<int>(opcode), index, value, ptr, opt);
}

void GuiInstance::close() {
    if (moduleHandle == nullptr) return;
    GuiModuleHandle* closing = moduleHandle;
    moduleHandle = nullptr;
    closing->dispatch(reinterpret_cast<ModuleHandle*>(closing), static_cast<int>(GuiDispatch::Close),
                      0, 0, nullptr, 0.0f);
}

} // namespace host
