// `modhost plot LIBRARY --out FILE.svg [--set ...]`: a module's transfer curve as an SVG.
#pragma once

#include <span>
#include <string>

#include "CommandIo.h"
#include "CommandLine.h"

namespace host {

const CommandSyntax& plotCommandSyntax();

int runPlotCommand(std::span<const std::string> arguments, const CommandIo& io);
int runPlotCommand(std::span<const std::string> arguments);

} // namespace host
