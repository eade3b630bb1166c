// `modhost choose LIBRARY --list TEXT [--set ...] [FLOAT...]`: floats through a float-to-list
// module, one line per float with the list value and item that come out.
#pragma once

#include <span>
#include <string>

#include "CommandIo.h"

namespace host {

int runChooseCommand(std::span<const std::string> arguments, const CommandIo& io);
int runChooseCommand(std::span<const std::string> arguments);

} // namespace host
