// modhost_validate_cli: the validate command as a program of its own, for tests. Takes the
// same arguments as `modhost validate`, with or without the word "validate" first (child
// processes are started with it).
#include <cstdio>
#include <exception>
#include <span>
#include <string>
#include <vector>

#include "ValidateCommand.h"
#include "host/Platform.h"

int main(int argc, char** argv) {
    const std::vector<std::string> arguments = host::commandLineArguments(argc, argv);
    std::span<const std::string> rest(arguments);
    rest = rest.subspan(1);
    if (!rest.empty() && rest.front() == "validate") rest = rest.subspan(1);
    try {
        return host::runValidateCommand(rest);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "modhost: %s\n", error.what());
        return 1;
    }
}
