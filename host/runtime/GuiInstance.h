// The host's side of one user-interface-side module object (kind 2). Mirrors the framework's
// GuiModuleBase: the host sends dispatch requests, the object asks for pin values through the
// host callback (answered by ModuleInstance, which keeps the pins).
#pragma once

#include <memory>

#include "host/loader/ModuleLibrary.h"
#include "host/loader/SharedLibrary.h"
#include "framework/ModuleHandle.h"
#include "framework/Opcodes.h"

namespace host {

class GuiInstance {
public:
    // makeModule, kind 2. Throws HostError when the library has no user-interface side or
    // hands back something that is not a user-interface object.
    GuiInstance(const ModuleLibrary& library, HostCallback callback, void* hostHandle);
    ~GuiInstance(); // closes the object if still open
    GuiInstance(const GuiInstance&) = delete;
    GuiInstance& operator=(const GuiInstance&) = delete;

    // [ui thread] dispatch 0; `keepPinValues` false lets the object write its initial values.
    void open(bool keepPinValues);
    // [ui thread] dispatch 7 for `pin`. May arrive while the object is inside its own request.
    void notifyPinChanged(int pin);
    // [ui thread] any dispatch request; 0 once closed.
    HostResult dispatch(GuiDispatch opcode, int index = 0, int value = 0, void* ptr = nullptr,
                        float opt = 0.0f);
    // [ui thread] dispatch 1, once; the handle is not touched afterwards.
    void close();

    GuiModuleHandle* handle() const { return moduleHandle; } // null once closed

private:
    std::shared_ptr<const SharedLibrary> code; // keeps the object's code loaded until close
    GuiModuleHandle* moduleHandle = nullptr;   // not owned: the object frees itself on close
};

} // namespace host
