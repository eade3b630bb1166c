// How modhost ends when something outside its own code ends it. A module that crashes inside a
// call, or ends the process from there (exit()), is named, with the call, in one "modhost:" line
// on standard error, and the process exits with kExitModuleCrashed: no bare signal, no debugger
// window, no exit code 0. Ctrl-C and termination end the
// process by their signal, as the shell expects (on Windows with the codes a shell shows for
// them, 130 and 143). Either way the temporary files go first. The handlers take no lock and
// allocate nothing: the module may have been stopped holding any lock of the C runtime. A
// closed pipe on standard output is an output error that the program reports, not a signal.
#pragma once

namespace host {

// Once, first thing in main.
void installProcessEndings();

} // namespace host
