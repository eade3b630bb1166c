// `modhost choose LIBRARY --list TEXT [--set ...] [FLOAT...]`: floats through a float-to-list
// module, one line per float with the list value and item that come out.
#pragma once

#include <span>
#include <string>

#include "ChoiceDriver.h"
#include "CommandIo.h"
#include "CommandLine.h"

namespace host {

const CommandSyntax& chooseCommandSyntax();

// "float  List  item" column widths shared by choose and demo.
std::string choiceRow(const std::string& input, const std::string& value, const std::string& item);
std::string choiceRow(const Choice& choice);

int runChooseCommand(std::span<const std::string> arguments, const CommandIo& io);
int runChooseCommand(std::span<const std::string> arguments);

} // namespace host
