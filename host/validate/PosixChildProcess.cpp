#include "ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/loader/HostError.h"

extern char** environ;

namespace host {

struct ChildProcess::System {
    pid_t pid = -1;
    int output = -1; // read end of the pipe
    bool ended = false;
    bool reaped = false;
    int waitStatus = 0;
};

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                           const std::string& standardOutputFile)
    : system(std::make_unique<System>()) {
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) {
        throw HostError(std::string("cannot make a pipe for a child process: ") + std::strerror(errno));
    }
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (standardOutputFile.empty()) {
        ::posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    } else {
        ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, standardOutputFile.c_str(),
                                           O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    ::posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDERR_FILENO);

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const int error = ::posix_spawn(&system->pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    if (error != 0) {
        ::close(pipeEnds[0]);
        throw HostError("cannot start '" + program + "': " + std::strerror(error));
    }
    system->output = pipeEnds[0];
}

ChildProcess::~ChildProcess() {
    if (!system->reaped) {
        kill();
        wait();
    }
    if (system->output >= 0) ::close(system->output);
}

bool ChildProcess::read(std::string& into, int milliseconds) {
    if (system->ended) return false;
    pollfd watched{system->output, POLLIN, 0};
    const int ready = ::poll(&watched, 1, milliseconds < 0 ? 0 : milliseconds);
    if (ready <= 0) return true; // nothing yet (or interrupted): ask again
    char chunk[4096];
    const ssize_t got = ::read(system->output, chunk, sizeof chunk);
    if (got > 0) {
        into.append(chunk, static_cast<std::size_t>(got));
        return true;
    }
    if (got < 0 && errno == EINTR) return true;
    system->ended = true; // every writer has gone: the process ended
    return false;
}

void ChildProcess::kill() {
    if (system->pid > 0 && !system->reaped) ::kill(system->pid, SIGKILL);
}

void ChildProcess::interrupt() {
    if (system->pid > 0 && !system->reaped) ::kill(system->pid, SIGINT);
}

ChildExit ChildProcess::wait() {
    if (!system->reaped) {
        while (::waitpid(system->pid, &system->waitStatus, 0) < 0 && errno == EINTR) {}
        system->reaped = true;
    }
    ChildExit exit;
    const int status = system->waitStatus;
    if (WIFSIGNALED(status)) {
        exit.crashed = true;
        exit.status = WTERMSIG(status);
        const char* name = ::strsignal(exit.status);
        exit.description = "killed by signal " + std::to_string(exit.status) +
                           (name != nullptr ? std::string(" (") + name + ")" : "");
    } else {
        exit.status = WEXITSTATUS(status);
        exit.description = "exited with status " + std::to_string(exit.status);
    }
    return exit;
}

std::string ownProgramPath() { return "/proc/self/exe"; }

void prepareCheckProcess() {
    // A crashing check is expected now and then: no core file for it.
    const rlimit none{0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    // The parent reads a crash from the signal that ended the process, so none is caught here.
    for (const int crash : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT}) ::signal(crash, SIG_DFL);
}

} // namespace host
