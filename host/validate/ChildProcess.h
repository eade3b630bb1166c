// Another program (usually this one again) run with its standard output and error captured,
// for the validator's isolated checks and for tests that run a program. PosixChildProcess.cpp
// and WindowsChildProcess.cpp hold the two platforms.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace host {

struct ChildExit {
    bool crashed = false;    // ended by a signal or an unhandled exception
    int status = 0;          // exit status, or the signal or exception code
    std::string description; // "killed by signal 11 (Segmentation fault)", "exited with status 1"
};

class ChildProcess {
public:
    // Starts `program` with `arguments` (not counting the program itself), standard input
    // empty, standard output and error both into one pipe; or, given `standardOutputFile`,
    // standard output into that file (made empty first) and only standard error into the pipe.
    // Given `resultChannelArgument`, the process also gets a channel of its own for results,
    // which nothing it prints can reach: the arguments end with `resultChannelArgument` and the
    // channel's name, for ResultChannel. Throws HostError when it cannot.
    ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                 const std::string& standardOutputFile = {}, const std::string& resultChannelArgument = {});
    // Kills the process if it still runs. A process started here also ends when this process
    // ends, however that happens.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Waits at most `milliseconds` for output and appends what came to `into`. False once the
    // process has ended and everything it wrote has been read.
    bool read(std::string& into, int milliseconds);
    // The same, with what came on the result channel appended to `results`.
    bool read(std::string& into, std::string& results, int milliseconds);
    void kill(); // on Windows with whatever the process started (a job object holds them all)
    // Asks the process to stop as Ctrl-C does (SIGINT); POSIX only, a no-op on Windows, where
    // a process without a console of its own cannot be sent one.
    void interrupt();
    // Waits for the end (after read() answered false, or after kill()).
    ChildExit wait();

private:
    struct System;
    std::unique_ptr<System> system;
};

// The child's end of the result channel its parent named on the command line.
class ResultChannel {
public:
    // Throws HostError when `name` is not a channel this process was given.
    explicit ResultChannel(const std::string& name);
    // Writes all of `text`; false once the parent has gone.
    bool write(std::string_view text);

private:
    std::intptr_t channel = -1; // a descriptor, or a Windows handle
};

// The running program's own file, to start it again.
std::string ownProgramPath();

// Called first thing in a process that runs checks for a parent: a crash ends the process at
// once with a status that says so, without dialogs, debuggers or core files.
void prepareCheckProcess();

} // namespace host
