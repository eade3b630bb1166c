// `modhost plot LIBRARY --out FILE.svg [--set ...]`: a module's transfer curve as an SVG.
#pragma once

#include <span>
#include <string>

#include "CommandIo.h"

namespace host {

struct CommandSyntax;

int runPlotCommand(std::span<const std::string> arguments, const CommandIo& io);
// Its options and help, for the program's usage text.
const CommandSyntax& plotCommandSyntax();

} // namespace host
