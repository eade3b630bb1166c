// `modhost render LIBRARY [options]`: a module run over a signal or a file, written to a file
// or summarised on stdout.
#pragma once

#include <span>
#include <string>

#include "CommandIo.h"

namespace host {

struct CommandSyntax;

int runRenderCommand(std::span<const std::string> arguments, const CommandIo& io);
// Its options and help, for the program's usage text.
const CommandSyntax& renderCommandSyntax();

} // namespace host
