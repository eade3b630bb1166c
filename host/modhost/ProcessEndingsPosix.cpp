/*
 * Installs the POSIX side of ProcessEndings.h. Crash signals run onCrash on handlerStack, ending
 * signals run onEndingSignal, SIGPIPE is ignored, and exit handlers catch an exit made during a
 * marked module call. Each handler removes temporary files first, then builds its message in a
 * FixedText and writes it straight to standard error. markedCall says whether a module call was in
 * progress; if not, libraryHolding looks up the crashing instruction's address. SA_RESETHAND
 * restores the default action on entry, so a second delivery of the same signal is not handled
 * again.
 */
#include "ProcessEndings.h"

#include <signal.h>
#include <ucontext.h>
#include <stdlib.h>
#include <unistd.h>

#include "ExitCode.h"
#include "FixedText.h"
#include "TemporaryFiles.h"
#include "host/loader/CallMarker.h"
#include "host/loader/LoadedLibraries.h"

namespace host {
namespace {
// A crash may be a stack overflow: its handler needs a stack of its own.
alignas(16) char handlerStack[64 * 1024];

const int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
const int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

const char* crashName(int signal) {
    switch (signal) {
    case SIGSEGV: return "a segmentation fault (SIGSEGV)";
    case SIGBUS: return "a bus error (SIGBUS)";
    case SIGILL: return "an illegal instruction (SIGILL)";
    case SIGFPE: return "an arithmetic exception (SIGFPE)";
    case SIGABRT: return "an abort (SIGABRT)";
    default: return "a signal";
    }
}

// Loops over partial writes. It gives up on an error or a zero count, since nothing else can
// report it here.
void writeAll(const FixedText& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t written = ::write(STDERR_FILENO, text.data() + done, text.size() - done);
        if (written <= 0) return;
        done += static_cast<std::size_t>(written);
    }
}

// Restoring the default action before raising makes the process end by this very signal, as its
// parent expects.
void endBySignal(int signal) {
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

// The instruction that crashed, from the state the kernel saved for the handler.
std::uintptr_t crashedInstruction(const void* context) {
    const auto& state = static_cast<const ucontext_t*>(context)->uc_mcontext;
#if defined(__x86_64__)
    // Only x86-64 and x86 read the saved instruction pointer; elsewhere 0 is passed on.
    return static_cast<std::uintptr_t>(state.gregs[REG_RIP]);
#elif defined(__i386__)
    return static_cast<std::uintptr_t>(state.gregs[REG_EIP]);
#else
    (void)state;
    return 0;
#endif
}

void onCrash(int signal, siginfo_t*, void* context) {
    removeAllTemporaryFiles();
    const MarkedCall call = markedCall();
    if (call.library == nullptr) {
        // With no marked call, a module's own thread is told apart from modhost by where the
        // faulting instruction lies.
        if (const char* library = libraryHolding(crashedInstruction(context))) {
            FixedText line;
            line << "modhost: the module library '" << library << "' crashed on a thread of its own with "
                 << crashName(signal) << "; the run was stopped\n";
            writeAll(line);
            ::_exit(kExitModuleCrashed);
        }
        // modhost's own fault: the signal itself, with its core file, says most.
        FixedText line;
        line << "modhost: crashed outside any module call with " << crashName(signal)
             << "; this is a fault in modhost, please report it\n";
        writeAll(line);
        endBySignal(signal);
        return;
    }
    FixedText line;
    line << "modhost: the module library '" << call.library << "' crashed in " << call.call;
    // The opcode is printed only when it is non-negative.
    if (call.opcode >= 0) line << " (opcode " << call.opcode << ")";
    line << " with " << crashName(signal) << "; the run was stopped\n";
    // _exit skips the atexit handlers, so onExitInsideACall does not speak a second time.
    writeAll(line);
    ::_exit(kExitModuleCrashed);
}

// A module that calls exit() from inside a call would otherwise end modhost with its code (0)
// and nothing said.
void onExitInsideACall() {
    const MarkedCall call = markedCall();
    // Exit handlers run on every normal exit too; without a marked call, the exit goes on
    // unchanged.
    if (call.library == nullptr) return;
    removeAllTemporaryFiles();
    FixedText line;
    line << "modhost: the module library '" << call.library << "' ended the process in " << call.call;
    if (call.opcode >= 0) line << " (opcode " << call.opcode << ")";
    line << " instead of returning; the run was stopped\n";
    writeAll(line);
    ::_exit(kExitModuleCrashed);
}

void onEndingSignal(int signal) {
    removeAllTemporaryFiles();
    endBySignal(signal);
}

void handle(int signal, void (*handler)(int), int flags) {
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = flags;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
}

void handle(int signal, void (*handler)(int, siginfo_t*, void*), int flags) {
    struct sigaction action {};
    action.sa_sigaction = handler;
    action.sa_flags = flags | SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
}
} // namespace

void installProcessEndings() {
    stack_t alternate{};
    alternate.ss_sp = handlerStack;
    alternate.ss_size = sizeof handlerStack;
    ::sigaltstack(&alternate, nullptr);
    // SA_ONSTACK puts crash handlers on handlerStack, so a stack overflow can still be reported.
    for (const int signal : kCrashSignals) handle(signal, &onCrash, SA_ONSTACK | SA_RESETHAND);
    for (const int signal : kEndingSignals) handle(signal, &onEndingSignal, SA_RESETHAND);
    ::signal(SIGPIPE, SIG_IGN);
    ::atexit(&onExitInsideACall);
    ::at_quick_exit(&onExitInsideACall);
}

} // namespace host
