// `modhost info LIBRARY [--json]`: what a module library says about itself and its pins.
#pragma once

#include <span>
#include <string>

#include "CommandIo.h"
#include "host/runtime/ModuleInstance.h"
#include "host/runtime/ObjectKinds.h"

namespace host {

struct CommandSyntax;

// Name, identifier, SDK version, file and the objects the library creates.
void printModuleSummary(const ModuleLibrary& library, const ObjectKinds& kinds, const PinTable& pins,
                        TextOut out);
// One row per pin (index, name, direction, data type, flags, default text, plug), the items of
// list pins under their row, then the routes between the module's two objects.
void printPinTable(const PinTable& pins, const PinRoutes& routes, TextOut out);
void printInfoJson(const ModuleLibrary& library, const ObjectKinds& kinds, const PinTable& pins,
                   const PinRoutes& routes, DocumentOut document);

int runInfoCommand(std::span<const std::string> arguments, const CommandIo& io);
// Its options and help, for the program's usage text.
const CommandSyntax& infoCommandSyntax();

} // namespace host
