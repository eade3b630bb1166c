// The modhost program above its subcommands: which subcommands there are, the usage text made
// from their own help, `help NAME`, `--version`, and one line for a subcommand it does not know.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "CommandIo.h"

namespace host {

struct CommandSyntax;

struct Subcommand {
    const CommandSyntax& (*syntax)();
    std::string_view brief; // one line for the usage list
    int (*run)(std::span<const std::string> arguments, const CommandIo& io);
};

std::span<const Subcommand> subcommands();
const Subcommand* findSubcommand(std::string_view name);

// Every subcommand's synopsis and brief, then the exit codes.
void printUsage(TextOut out);

// The arguments after the program's name. Returns the exit code.
int runModhost(std::span<const std::string> arguments, const CommandIo& io, std::string_view version);

} // namespace host
