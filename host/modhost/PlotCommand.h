// `modhost plot LIBRARY --out FILE.svg [--set ...]`: a module's transfer curve as an SVG.
#pragma once

#include <span>
#include <string>

#include "CommandIo.h"

namespace host {

int runPlotCommand(std::span<const std::string> arguments, const CommandIo& io);
int runPlotCommand(std::span<const std::string> arguments);

} // namespace host
