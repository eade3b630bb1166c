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
    int output = -1;  // read end of the pipe
    int results = -1; // read end of the result channel, -1 once it has ended or without one
    bool ended = false;
    bool reaped = false;
    int waitStatus = 0;
};

namespace {
// The child's descriptor for its result channel: the first after the standard three.
constexpr int kResultChannelDescriptor = 3;
// A check process whose parent had gone before it could start: nobody reads its status.
constexpr int kExitParentGone = 1;

void makePipe(int (&ends)[2]) {
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        throw HostError(std::string("cannot make a pipe for a child process: ") + std::strerror(errno));
    }
}
} // namespace

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                           const std::string& standardOutputFile, const std::string& resultChannelArgument)
    : system(std::make_unique<System>()) {
    int pipeEnds[2];
    makePipe(pipeEnds);
    int resultEnds[2] = {-1, -1};
    if (!resultChannelArgument.empty()) {
        try {
            makePipe(resultEnds);
        } catch (const HostError&) {
            ::close(pipeEnds[0]);
            ::close(pipeEnds[1]);
            throw;
        }
        // dup2 onto itself would keep close-on-exec set.
        if (resultEnds[1] == kResultChannelDescriptor) {
            const int moved = ::fcntl(resultEnds[1], F_DUPFD_CLOEXEC, kResultChannelDescriptor + 1);
            ::close(resultEnds[1]);
            resultEnds[1] = moved;
            if (moved < 0) {
                const int reason = errno;
                for (const int end : {pipeEnds[0], pipeEnds[1], resultEnds[0]}) ::close(end);
                throw HostError(std::string("cannot make a pipe for a child process: ") + std::strerror(reason));
            }
        }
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
    std::vector<std::string> allArguments = arguments;
    if (resultEnds[1] >= 0) {
        ::posix_spawn_file_actions_adddup2(&actions, resultEnds[1], kResultChannelDescriptor);
        allArguments.push_back(resultChannelArgument);
        allArguments.push_back(std::to_string(kResultChannelDescriptor));
    }

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : allArguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const int error = ::posix_spawn(&system->pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    if (resultEnds[1] >= 0) ::close(resultEnds[1]);
    if (error != 0) {
        ::close(pipeEnds[0]);
        if (resultEnds[0] >= 0) ::close(resultEnds[0]);
        throw HostError("cannot start '" + program + "': " + std::strerror(error));
    }
    system->output = pipeEnds[0];
    system->results = resultEnds[0];
}

ChildProcess::~ChildProcess() {
    if (!system->reaped) {
        kill();
        wait();
    }
    if (system->output >= 0) ::close(system->output);
    if (system->results >= 0) ::close(system->results);
}

bool ChildProcess::read(std::string& into, int milliseconds) {
    std::string results;
    return read(into, results, milliseconds);
}

bool ChildProcess::read(std::string& into, std::string& results, int milliseconds) {
    if (system->ended && system->results < 0) return false;
    pollfd watched[2] = {{system->ended ? -1 : system->output, POLLIN, 0}, {system->results, POLLIN, 0}};
    const int ready = ::poll(watched, 2, milliseconds < 0 ? 0 : milliseconds);
    if (ready <= 0) return true; // nothing yet (or interrupted): ask again
    // The results first: a crash's last output is then read after the mark of the check it was in.
    for (const int which : {1, 0}) {
        if (watched[which].fd < 0 || watched[which].revents == 0) continue;
        char chunk[4096];
        const ssize_t got = ::read(watched[which].fd, chunk, sizeof chunk);
        if (got > 0) {
            (which == 1 ? results : into).append(chunk, static_cast<std::size_t>(got));
        } else if (got == 0 || errno != EINTR) { // every writer has gone: the process ended
            if (which == 1) {
                ::close(system->results);
                system->results = -1;
            } else {
                system->ended = true;
            }
        }
    }
    return !system->ended || system->results >= 0;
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

ResultChannel::ResultChannel(const std::string& name) {
    const int descriptor = name == std::to_string(kResultChannelDescriptor) ? kResultChannelDescriptor : -1;
    if (descriptor < 0 || ::fcntl(descriptor, F_SETFD, FD_CLOEXEC) != 0) {
        throw HostError("the result channel '" + name + "' was not given to this process; only modhost itself "
                        "starts its checks this way");
    }
    channel = descriptor;
}

bool ResultChannel::write(std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = ::write(static_cast<int>(channel), text.data(), text.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

std::string ownProgramPath() { return "/proc/self/exe"; }

void prepareCheckProcess() {
    // A crashing check is expected now and then: no core file for it.
    const rlimit none{0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    // Ends with the validate process that started it, however that one ends: a check that hangs
    // in the module must not go on alone.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0);
    // A parent that died before that call sends no signal; it leaves standard error, the pipe
    // only it reads, without a reader, which poll reports as an error.
    pollfd parentPipe{STDERR_FILENO, POLLOUT, 0};
    if (::poll(&parentPipe, 1, 0) == 1 && (parentPipe.revents & POLLERR) != 0) ::_exit(kExitParentGone);
    // The parent reads a crash from the signal that ended the process, so none is caught here.
    for (const int crash : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT}) ::signal(crash, SIG_DFL);
}

} // namespace host
