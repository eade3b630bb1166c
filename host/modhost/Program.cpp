/*
 * Dispatches the modhost command line. The first argument picks --version, one of the help forms,
 * or a subcommand from kSubcommands, whose run function gets the arguments after its name.
 * kSubcommands is the single table behind the usage text, help lookup and name suggestions, and it
 * is read in its own order. Each entry's name and synopsis come from that command's syntax
 * function. Every path returns an exit code rather than ending the process.
 */
#include "Program.h"

#include <vector>

#include "ChooseCommand.h"
#include "CommandLine.h"
#include "DemoCommand.h"
#include "ExitCode.h"
#include "InfoCommand.h"
#include "PlotCommand.h"
#include "RenderCommand.h"
#include "ValidateCommand.h"

namespace host {
namespace {
constexpr std::string_view kHelp = "help";

const Subcommand kSubcommands[] = {
    {&infoCommandSyntax, "a library's names, about text, objects and pin table", &runInfoCommand},
    {&renderCommandSyntax, "run a module over a signal or file; write WAV, raw floats or CSV, or print a table",
     &runRenderCommand},
    {&chooseCommandSyntax, "floats through a float-to-list module: the list value and item for each",
     &runChooseCommand},
    {&plotCommandSyntax, "a module's transfer curve as an SVG", &runPlotCommand},
    {&validateCommandSyntax, "a conformance suite for any module library: named checks, each in a child process",
     &runValidateCommand},
    {&demoCommandSyntax, "both modules on built-in defaults, in one screen", &runDemoCommand},
};

// "help" is added so that closestName can also suggest it for a misspelling.
std::vector<std::string_view> subcommandNames() {
    std::vector<std::string_view> names;
    for (const Subcommand& command : kSubcommands) names.push_back(command.syntax().name);
    names.push_back(kHelp);
    return names;
}

int unknownSubcommand(const std::string& name, const CommandIo& io) {
    const std::vector<std::string_view> names = subcommandNames();
    io.err << "modhost: there is no subcommand '" << name << "'; ";
    // When closestName finds nothing close, the message points to 'modhost help' instead.
    if (const auto closest = closestName(name, names)) {
        io.err << "did you mean '" << *closest << "'?\n";
    } else {
        io.err << "run 'modhost help' for the list\n";
    }
    return kExitUsage;
}
} // namespace

std::span<const Subcommand> subcommands() { return kSubcommands; }

const Subcommand* findSubcommand(std::string_view name) {
    for (const Subcommand& command : kSubcommands) {
        if (name == command.syntax().name) return &command;
    }
    return nullptr;
}

void printUsage(TextOut out) {
    out << "usage:\n";
    for (const Subcommand& command : kSubcommands) {
        out << "  modhost " << command.syntax().synopsis << "\n      " << command.brief << '\n';
    }
    out << "\n'modhost help SUBCOMMAND' or 'modhost SUBCOMMAND --help' tells more about each.\n\nexit codes:\n";
    // The exit codes listed come straight from kExitCodeMeanings, so the usage text follows that
    // table.
    for (const ExitCodeMeaning& exit : kExitCodeMeanings) out << "  " << exit.code << "  " << exit.meaning << '\n';
    out << "  an interrupted run (Ctrl-C, SIGTERM) ends by its signal, leaving no half-written file\n";
}

int runModhost(std::span<const std::string> arguments, const CommandIo& io, std::string_view version) {
    if (arguments.empty()) {
        io.err << "modhost: no subcommand given; name one of those below\n";
        printUsage(io.err);
        return kExitUsage;
    }
    const std::string& first = arguments[0];
    if (first == "--version") {
        io.out << "modhost " << version << '\n';
        return kExitOk;
    }
    // "help", "--help" and "-h" all land here. Only "help" looks at a following name; "--help foo"
    // prints the full usage.
    if (first == kHelp || first == "--help" || first == "-h") {
        // More than one name after help is a usage error, and the message suggests the first of
        // them.
        if (first == kHelp && arguments.size() > 2) {
            io.err << "modhost: help takes one subcommand; run 'modhost help " << arguments[1] << "'\n";
            return kExitUsage;
        }
        // "help help" describes the help form itself, since help is not in kSubcommands.
        if (first == kHelp && arguments.size() == 2 && arguments[1] == kHelp) {
            io.out << "usage: modhost help [SUBCOMMAND]\n\nWithout SUBCOMMAND, what modhost does, its subcommands and its exit "
                      "codes; with one,\nthat subcommand's options and details, as 'modhost SUBCOMMAND --help' shows them.\n";
            return kExitOk;
        }
        if (first == kHelp && arguments.size() == 2) {
            const Subcommand* command = findSubcommand(arguments[1]);
            if (command == nullptr) return unknownSubcommand(arguments[1], io);
            io.out << helpText(command->syntax());
            return kExitOk;
        }
        io.out << "modhost: loads module libraries and runs their objects the way a host does.\n\n";
        printUsage(io.out);
        return kExitOk;
    }
    // subspan(1) drops the subcommand's name, so each run function sees only its own options and
    // positionals.
    if (const Subcommand* command = findSubcommand(first)) return command->run(arguments.subspan(1), io);
    return unknownSubcommand(first, io);
}

} // namespace host
