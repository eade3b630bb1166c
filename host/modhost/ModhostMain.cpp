// modhost: runs module libraries from the command line. Each subcommand lives in its own file.
#include <cstdio>
#include <exception>
#include <span>
#include <string>
#include <vector>

#include "ChooseCommand.h"
#include "DemoCommand.h"
#include "ExitCode.h"
#include "InfoCommand.h"
#include "host/loader/Platform.h"
#include "PlotCommand.h"
#include "RenderCommand.h"
#include "ValidateCommand.h"

namespace {
struct Subcommand {
    const char* name;
    const char* usage;
    const char* summary;
    int (*run)(std::span<const std::string> arguments);
};

const Subcommand kSubcommands[] = {
    {"info", "modhost info LIBRARY [--json]", "a library's names, about text, objects and pin table",
     &host::runInfoCommand},
    {"render", "modhost render LIBRARY [--in FILE | --signal NAME] [--out FILE] [--set PIN=VALUE[@TIME]]...",
     "run a module over a signal or file; write WAV, raw floats or CSV, or print a table", &host::runRenderCommand},
    {"choose", "modhost choose LIBRARY --list TEXT [--set PIN=VALUE]... [FLOAT...]",
     "floats through a float-to-list module: the list value and item for each", &host::runChooseCommand},
    {"plot", "modhost plot LIBRARY --out FILE.svg [--set PIN=VALUE]...",
     "a module's transfer curve as an SVG", &host::runPlotCommand},
    {"validate", "modhost validate LIBRARY [--json] [--seed N] [--only REGEX] [--in-process] [--timeout SECONDS]",
     "a conformance suite for any module library: named checks, each isolated in a child process",
     &host::runValidateCommand},
    {"demo", "modhost demo [LIBRARY_DIR]", "both modules on built-in defaults, in one screen",
     &host::runDemoCommand},
};

// The project's version, from the one place the build keeps it.
constexpr const char* kVersion = "modhost " MODHOST_VERSION;

void printUsage(std::FILE* stream) {
    std::fprintf(stream, "usage:\n");
    for (const Subcommand& command : kSubcommands) {
        std::fprintf(stream, "  %s\n      %s\n", command.usage, command.summary);
    }
    std::fprintf(stream,
                 "\n'modhost SUBCOMMAND --help' tells more about each. Exit codes: 0 done, 1 the job failed\n"
                 "(a library, a file or a module), 2 the command line is wrong.\n");
}

const Subcommand* findSubcommand(const std::string& name) {
    for (const Subcommand& command : kSubcommands) {
        if (name == command.name) return &command;
    }
    return nullptr;
}
} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments = host::commandLineArguments(argc, argv);
    if (arguments.size() < 2) {
        std::fprintf(stderr, "modhost: no subcommand given; name one of those below\n");
        printUsage(stderr);
        return host::kExitUsage;
    }
    const std::string& first = arguments[1];
    if (first == "--help" || first == "-h" || first == "help") {
        // "modhost help render" is "modhost render --help".
        if (first == "help" && arguments.size() > 2) {
            if (const Subcommand* command = findSubcommand(arguments[2])) {
                const std::vector<std::string> help{"--help"};
                return command->run(help);
            }
        }
        std::printf("modhost: loads module libraries and runs their objects the way a host does.\n\n");
        std::fflush(stdout);
        printUsage(stdout);
        return host::kExitOk;
    }
    if (first == "--version") {
        std::printf("%s\n", kVersion);
        return host::kExitOk;
    }
    if (const Subcommand* command = findSubcommand(first)) {
        try {
            return command->run(std::span<const std::string>(arguments).subspan(2));
        } catch (const std::exception& error) {
            std::fprintf(stderr, "modhost: %s\n", error.what());
            return host::kExitFailure;
        }
    }
    std::fprintf(stderr, "modhost: unknown subcommand '%s'; name one of those below\n", first.c_str());
    printUsage(stderr);
    return host::kExitUsage;
}
