// modhost validate: a conformance suite for any module library of this boundary.
#pragma once

#include <span>
#include <string>

#include "CommandIo.h"

namespace host {

// `arguments` are those after "validate". Answers the exit status: 0 when no check failed,
// 1 when one did, 2 for a wrong command line.
int runValidateCommand(std::span<const std::string> arguments, const CommandIo& io);
int runValidateCommand(std::span<const std::string> arguments);

} // namespace host
