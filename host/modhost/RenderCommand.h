// `modhost render LIBRARY [options]`: a module run over a signal or a file, written to a file
// or summarised on stdout.
#pragma once

#include <span>
#include <string>

#include "CommandIo.h"

namespace host {

int runRenderCommand(std::span<const std::string> arguments, const CommandIo& io);
int runRenderCommand(std::span<const std::string> arguments);

} // namespace host
