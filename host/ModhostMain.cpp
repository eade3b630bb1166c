// modhost: runs module libraries from the command line. Each subcommand lives in its own file.
#include <cstdio>
#include <exception>
#include <span>
#include <string>
#include <vector>

#include "DemoCommand.h"
#include "Platform.h"

namespace {
// One entry per subcommand: `run` receives the arguments after the subcommand's name and returns
// the process exit code.
struct Subcommand {
    const char* name;
    const char* usage;
    int (*run)(std::span<const std::string> arguments);
};

const Subcommand kSubcommands[] = {
    {"demo", "modhost demo [LIBRARY_DIR]", &host::runDemoCommand},
};

// Exit code for a missing or unknown subcommand, kept apart from the 1 returned when a subcommand
// throws.
constexpr int kUsageError = 2;

void printUsage() {
    std::fprintf(stderr, "usage:\n");
    for (const Subcommand& command : kSubcommands) std::fprintf(stderr, "  %s\n", command.usage);
}
} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments = host::commandLineArguments(argc, argv);
    // arguments[0] is the program itself, so fewer than two means no subcommand was named.
    if (arguments.size() < 2) {
        std::fprintf(stderr, "modhost: no subcommand given; name one of those below\n");
        printUsage();
        return kUsageError;
    }
    for (const Subcommand& command : kSubcommands) {
        if (arguments[1] != command.name) continue;
        try {
            // subspan(2) drops the program and subcommand names; once a name matches, main returns
            // here whether the subcommand returns or throws.
            return command.run(std::span<const std::string>(arguments).subspan(2));
        } catch (const std::exception& error) {
            std::fprintf(stderr, "modhost: %s\n", error.what());
            return 1;
        }
    }
    std::fprintf(stderr, "modhost: unknown subcommand '%s'; name one of those below\n", arguments[1].c_str());
    printUsage();
    return kUsageError;
}
