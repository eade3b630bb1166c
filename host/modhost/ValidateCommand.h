// modhost validate: a conformance suite for any module library of this boundary.
#pragma once

#include <span>
#include <string>

#include "CommandIo.h"

namespace host {

struct CommandSyntax;

// `arguments` are those after "validate". Answers the exit status: 0 when every check passed
// or does not apply, 1 when one failed, crashed, timed out or could not run (or standard output
// could not be written), 2 for a wrong command line.
int runValidateCommand(std::span<const std::string> arguments, const CommandIo& io);
// Its options and help, for the program's usage text.
const CommandSyntax& validateCommandSyntax();

} // namespace host
