// What modhost tells the shell.
#pragma once

namespace host {

enum ExitCode : int {
    kExitOk = 0,
    kExitFailure = 1, // the job could not be done: a library, a file or a module failed
    kExitUsage = 2,   // the command line is wrong: an option, a pin name, a value
};

} // namespace host
