// modhost: runs module libraries from the command line. Program.cpp knows the subcommands;
// this file sets up the process around them.
#include <span>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "ExitCode.h"
#include "ProcessEndings.h"
#include "Program.h"
#include "StandardStreams.h"
#include "host/base/Platform.h"

int main(int argc, char** argv) {
    host::installProcessEndings();
    host::StandardStreams standard;
    const std::vector<std::string> arguments = host::commandLineArguments(argc, argv);
    const host::CommandIo& io = standard.io();
    int code = host::reportErrors(io.err, [&] {
        return host::runModhost(std::span<const std::string>(arguments).subspan(1), io, MODHOST_VERSION);
    });
    // A command that failed has said why; one that thinks it succeeded learns here that its
    // output did not arrive.
    if (const auto reason = standard.finish(); reason && code == host::kExitOk) {
        io.err << "modhost: cannot write to standard output (" << *reason
               << "); check the disk, or the program that reads modhost's output\n";
        code = host::kExitFailure;
    }
    return code;
}
