/*
 * Makes the user-interface object through the library's checked creation call, kind Gui.
 */
#include "GuiInstance.h"

namespace host {

GuiInstance::GuiInstance(const ModuleLibrary& library, HostCallback callback, void* hostHandle)
    : object(library.makeChecked(ModuleKind::Gui, callback, hostHandle)) {}

} // namespace host
