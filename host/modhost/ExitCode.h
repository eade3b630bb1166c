// What modhost tells the shell.
#pragma once

#include <string_view>

namespace host {

enum ExitCode : int {
    kExitOk = 0,
    kExitFailure = 1,       // the job could not be done: a library, a file, a module or an output failed
    kExitUsage = 2,         // the command line is wrong: an option, a pin name, a value
    kExitModuleCrashed = 3, // a module crashed or ended the process inside a call; modhost names both
};

struct ExitCodeMeaning {
    int code;
    std::string_view meaning;
};

// For the usage text. Interrupted runs end by their signal (130 for Ctrl-C, 143 for SIGTERM in
// a POSIX shell), as other tools do, after removing what they had half-written.
inline constexpr ExitCodeMeaning kExitCodeMeanings[] = {
    {kExitOk, "done"},
    {kExitFailure, "the job failed (a library, a file, a module or an output)"},
    {kExitUsage, "the command line is wrong"},
    {kExitModuleCrashed, "a module crashed, or ended the process from inside a call"},
};

} // namespace host
