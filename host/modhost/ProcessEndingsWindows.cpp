#include "ProcessEndings.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "ExitCode.h"
#include "FixedText.h"
#include "TemporaryFiles.h"
#include "host/loader/CallMarker.h"

namespace host {
namespace {
constexpr DWORD kStackBufferOverrun = 0xC0000409u;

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

// Windows removes no file that is still open, and the temporary files are open C streams.
void closeAndRemoveTemporaryFiles() {
    ::_fcloseall();
    removeAllTemporaryFiles();
}

void writeAll(const FixedText& text) {
    DWORD written = 0;
    ::WriteFile(::GetStdHandle(STD_ERROR_HANDLE), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

// Runs instead of the system's crash dialog or debugger.
LONG WINAPI onCrash(EXCEPTION_POINTERS* exception) {
    const DWORD code = exception->ExceptionRecord->ExceptionCode;
    closeAndRemoveTemporaryFiles();
    const MarkedCall call = markedCall();
    FixedText line;
    if (call.library == nullptr) {
        line << "modhost: crashed outside any module call with " << crashName(code) << " (";
        line.hex(code) << "); this is a fault in modhost, please report it\r\n";
        writeAll(line);
        ::TerminateProcess(::GetCurrentProcess(), code);
    }
    line << "modhost: the module library '" << call.library << "' crashed in " << call.call;
    if (call.opcode >= 0) line << " (opcode " << static_cast<long long>(call.opcode) << ")";
    line << " with " << crashName(code) << " (";
    line.hex(code) << "); the run was stopped\r\n";
    writeAll(line);
    // Not ExitProcess: the crashed library's code is not run again to detach it.
    ::TerminateProcess(::GetCurrentProcess(), kExitModuleCrashed);
    return EXCEPTION_EXECUTE_HANDLER;
}

// A module that calls exit() from inside a call would otherwise end modhost with its code (0)
// and nothing said.
void onExitInsideACall() {
    const MarkedCall call = markedCall();
    if (call.library == nullptr) return;
    closeAndRemoveTemporaryFiles();
    FixedText line;
    line << "modhost: the module library '" << call.library << "' ended the process in " << call.call;
    if (call.opcode >= 0) line << " (opcode " << static_cast<long long>(call.opcode) << ")";
    line << " instead of returning; the run was stopped\r\n";
    writeAll(line);
    ::TerminateProcess(::GetCurrentProcess(), kExitModuleCrashed);
}

// Runs on a thread of its own while the program goes on; the process ends right after it.
BOOL WINAPI onConsoleEvent(DWORD) {
    closeAndRemoveTemporaryFiles();
    return FALSE; // the system's handler ends the process
}
} // namespace

void installProcessEndings() {
    ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    ::SetUnhandledExceptionFilter(&onCrash);
    ::SetConsoleCtrlHandler(&onConsoleEvent, TRUE);
    std::atexit(&onExitInsideACall);
}

} // namespace host
