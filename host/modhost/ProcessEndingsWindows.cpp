#include "ProcessEndings.h"

#include <windows.h>

#include <atomic>
#include <cstdlib>

#include "ExitCode.h"
#include "FixedText.h"
#include "TemporaryFiles.h"
#include "host/loader/CallMarker.h"
#include "host/loader/LoadedLibraries.h"

// Every way out below runs while the rest of the program may be stopped anywhere: a module may
// have crashed holding a C runtime lock (a stream's, the heap's), or Ctrl-C arrives on a thread
// of its own while the main thread is inside a module. So each one uses only calls that take no
// lock of the C runtime or the loader and allocate nothing: the text is built in a fixed buffer
// and written with WriteFile, the temporary files are deleted by the paths recorded beforehand
// (TemporaryFiles.h; the open ones are marked for deletion already and go with the process's
// handles), and the process ends by TerminateProcess, which runs no library's exit code.
namespace host {
namespace {
constexpr DWORD kStackBufferOverrun = 0xC0000409u;
// What a POSIX shell reports for a process ended by SIGINT and by SIGTERM (128 + the signal).
constexpr UINT kExitInterrupted = 130;
constexpr UINT kExitTerminated = 143;

// Set by the first way out: a second one (two threads crashing, Ctrl-C during a crash) waits
// for the first to end the process rather than say a second sentence.
std::atomic<bool> ending{false};

const char* crashName(DWORD code) {
    switch (code) {
    case EXCEPTION_ACCESS_VIOLATION: return "an access violation";
    case EXCEPTION_ILLEGAL_INSTRUCTION: return "an illegal instruction";
    case EXCEPTION_PRIV_INSTRUCTION: return "a privileged instruction";
    case EXCEPTION_INT_DIVIDE_BY_ZERO: return "an integer division by zero";
    case EXCEPTION_STACK_OVERFLOW: return "a stack overflow";
    case EXCEPTION_ARRAY_BOUNDS_EXCEEDED: return "an array bounds exception";
    case EXCEPTION_IN_PAGE_ERROR: return "a page error";
    case kStackBufferOverrun: return "a stack buffer overrun";
    default: return "an unhandled exception";
    }
}

// True for the first way out; the others never return from here.
void takeTheWayOut() {
    if (!ending.exchange(true)) return;
    for (;;) ::Sleep(INFINITE);
}

void writeAll(const FixedText& text) {
    const HANDLE error = ::GetStdHandle(STD_ERROR_HANDLE);
    if (error == nullptr || error == INVALID_HANDLE_VALUE) return;
    const char* at = text.data();
    DWORD left = static_cast<DWORD>(text.size());
    while (left > 0) {
        DWORD written = 0;
        if (!::WriteFile(error, at, left, &written, nullptr) || written == 0) return;
        at += written;
        left -= written;
    }
}

[[noreturn]] void endWith(UINT code) {
    removeAllTemporaryFiles();
    // Not ExitProcess: that would run the C runtime's exit code, which takes the locks above,
    // and detach the libraries, a crashed one among them.
    ::TerminateProcess(::GetCurrentProcess(), code);
    for (;;) ::Sleep(INFINITE);
}

// Runs instead of the system's crash dialog or debugger.
LONG WINAPI onCrash(EXCEPTION_POINTERS* exception) {
    takeTheWayOut();
    const DWORD code = exception->ExceptionRecord->ExceptionCode;
    const MarkedCall call = markedCall();
    FixedText line;
    const auto address = reinterpret_cast<std::uintptr_t>(exception->ExceptionRecord->ExceptionAddress);
    if (call.library == nullptr && libraryHolding(address) != nullptr) {
        line << "modhost: the module library '" << libraryHolding(address) << "' crashed on a thread of its own with "
             << crashName(code) << " (";
        line.hex(code) << "); the run was stopped\r\n";
        writeAll(line);
        endWith(kExitModuleCrashed);
    }
    if (call.library == nullptr) {
        line << "modhost: crashed outside any module call with " << crashName(code) << " (";
        line.hex(code) << "); this is a fault in modhost, please report it\r\n";
        writeAll(line);
        endWith(code);
    }
    line << "modhost: the module library '" << call.library << "' crashed in " << call.call;
    if (call.opcode >= 0) line << " (opcode " << static_cast<long long>(call.opcode) << ")";
    line << " with " << crashName(code) << " (";
    line.hex(code) << "); the run was stopped\r\n";
    writeAll(line);
    endWith(kExitModuleCrashed);
}

// A module that calls exit() from inside a call would otherwise end modhost with its code (0)
// and nothing said.
void onExitInsideACall() {
    const MarkedCall call = markedCall();
    if (call.library == nullptr) return;
    takeTheWayOut();
    FixedText line;
    line << "modhost: the module library '" << call.library << "' ended the process in " << call.call;
    if (call.opcode >= 0) line << " (opcode " << static_cast<long long>(call.opcode) << ")";
    line << " instead of returning; the run was stopped\r\n";
    writeAll(line);
    endWith(kExitModuleCrashed);
}

// Runs on a thread of its own (the system starts one for each event) while the program goes on.
// Ctrl-C and Ctrl-Break end the run as SIGINT ends it elsewhere; closing the console, logging off
// and shutting down as SIGTERM does. Under Wine, a SIGINT sent to the process arrives here as
// Ctrl-C; SIGTERM, SIGHUP and SIGKILL reach no Windows code at all (Wine leaves them to the
// system), and only the temporary files' marks for deletion clean up after them.
BOOL WINAPI onConsoleEvent(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        takeTheWayOut();
        endWith(kExitInterrupted);
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        takeTheWayOut();
        endWith(kExitTerminated);
    default:
        return FALSE;
    }
}
} // namespace

void installProcessEndings() {
    ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    ::SetUnhandledExceptionFilter(&onCrash);
    ::SetConsoleCtrlHandler(&onConsoleEvent, TRUE);
    std::atexit(&onExitInsideACall);
}

} // namespace host
