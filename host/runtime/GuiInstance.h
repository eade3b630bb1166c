// The host's side of one user-interface-side module object (kind 2). Mirrors the framework's
// GuiModuleBase: the host sends dispatch requests, the object asks for pin values through the
// host callback (answered by the Host it was made with, which keeps the pins).
#pragma once

#include <utility>

#include "host/loader/ModuleLibrary.h"
#include "host/loader/ModuleObject.h"
#include "framework/Opcodes.h"

namespace host {

class GuiInstance {
public:
    // makeModule, kind 2. Throws HostError when the library has no user-interface side or
    // hands back something that is not a user-interface object.
    GuiInstance(const ModuleLibrary& library, HostCallback callback, void* hostHandle);
    // The object a library made already, when it made one.
    explicit GuiInstance(ModuleObject made) : object(std::move(made)) {}
    GuiInstance(const GuiInstance&) = delete;
    GuiInstance& operator=(const GuiInstance&) = delete;

    // [ui thread] dispatch 0; `keepPinValues` false lets the object write its initial values.
    HostResult open(bool keepPinValues) { return dispatch(GuiDispatch::Open, keepPinValues ? 1 : 0); }
    // [ui thread] dispatch 7 for `pin`.
    void notifyPinChanged(int pin) { dispatch(GuiDispatch::PinValueChanged, pin); }
    // [ui thread] any dispatch request; 0 once closed.
    HostResult dispatch(GuiDispatch opcode, int index = 0, int value = 0, void* ptr = nullptr,
                        float opt = 0.0f) const {
        return object.dispatch(opcode, index, value, ptr, opt);
    }
    HostResult dispatchOpcode(int opcode, int index = 0, int value = 0, void* ptr = nullptr,
                              float opt = 0.0f) const {
        return object.dispatchOpcode(opcode, index, value, ptr, opt);
    }
    // [ui thread] dispatch 1, once, and its answer; the object is not touched afterwards.
    HostResult close() { return object.close(); }

    bool isClosed() const { return object.handle() == nullptr; }
    // Whether `caller` is this object's handle.
    bool madeRequest(const ModuleHandle* caller) const { return object.madeRequest(caller); }

private:
    ModuleObject object;
};

} // namespace host
