// `modhost choose LIBRARY --list TEXT [--set ...] [FLOAT...]`: floats through a float-to-list
// module, one line per float with the list value and item that come out.
#pragma once

#include <span>
#include <string>

#include "CommandIo.h"

namespace host {

struct CommandSyntax;

int runChooseCommand(std::span<const std::string> arguments, const CommandIo& io);
// Its options and help, for the program's usage text.
const CommandSyntax& chooseCommandSyntax();

} // namespace host
