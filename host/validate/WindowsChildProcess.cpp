/*
 * Runs a check as a separate Windows process and reads back what it prints and what it reports,
 * and gives the child side its result channel and crash handling. The constructor starts the
 * program suspended, with standard error (and standard output unless a file is given) on one pipe
 * and optionally a second pipe whose inherited handle value goes on the command line, puts it in a
 * kill-on-close job, then resumes it. read polls both pipes until data, timeout or the end of
 * both; kill, wait and the destructor end and reap the child and classify its exit code. In the
 * child, ResultChannel takes the handle back from its argument and prepareCheckProcess makes an
 * unhandled exception end the process with that exception's code.
 */
#include "ChildProcess.h"

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "host/loader/HostError.h"
#include "host/base/Platform.h"
#include "host/base/Utf16.h"

namespace host {
namespace {
// Pause between polls in read while neither pipe has anything.
constexpr int kPollMilliseconds = 5;
// Exit codes from this value up are taken as the code of an unhandled exception, so wait reports
// them as a crash.
constexpr DWORD kFirstExceptionCode = 0xC0000000u;

// Copies the UTF-16 code units straight into a wstring, whose units are 16 bits on Windows.
std::wstring toWide(const std::string& utf8) {
    const std::u16string wide = utf8ToUtf16(utf8);
    return std::wstring(wide.begin(), wide.end());
}

// One argument quoted the way CommandLineToArgvW reads it back.
void appendQuoted(std::wstring& line, const std::wstring& argument) {
    if (!line.empty()) line += L' ';
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += argument;
        return;
    }
    line += L'"';
    std::size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"') {
            line.append(backslashes * 2 + 1, L'\\');
        } else {
            line.append(backslashes, L'\\');
        }
        backslashes = 0;
        line += c;
    }
    line.append(backslashes * 2, L'\\');
    line += L'"';
}

// Names for the common exception codes; null for any other, so wait shows only the hex code.
const char* exceptionName(DWORD code) {
    switch (code) {
    case EXCEPTION_ACCESS_VIOLATION:
        return "access violation";
    case EXCEPTION_ILLEGAL_INSTRUCTION:
        return "illegal instruction";
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
        return "integer division by zero";
    case EXCEPTION_STACK_OVERFLOW:
        return "stack overflow";
    case EXCEPTION_ARRAY_BOUNDS_EXCEEDED:
        return "array bounds exceeded";
    case EXCEPTION_PRIV_INSTRUCTION:
        return "privileged instruction";
    case EXCEPTION_IN_PAGE_ERROR:
        return "page error";
    case 0xC0000409u:
        return "stack buffer overrun";
    default:
        return nullptr;
    }
}

// Installed by prepareCheckProcess as the unhandled-exception filter of a check process.
LONG WINAPI endOnCrash(EXCEPTION_POINTERS* exception) {
    // The exception code becomes the exit status, which the parent reads as a crash.
    ::TerminateProcess(::GetCurrentProcess(), exception->ExceptionRecord->ExceptionCode);
    return EXCEPTION_EXECUTE_HANDLER;
}
} // namespace

struct ChildProcess::System {
    HANDLE process = nullptr;
    HANDLE job = nullptr;     // holds the process and whatever it starts; null when it could not be made
    HANDLE output = nullptr;  // read end of the pipe
    HANDLE results = nullptr; // read end of the result channel, null once it has ended or without one
    // Set once the output pipe broke, that is once the child and everything that inherited its
    // write end have gone.
    bool ended = false;
    // Set once wait has returned, so the exit code is final and kill does nothing.
    bool waited = false;
};

namespace {
// A pipe whose write end the child inherits and whose read end stays here.
void makePipe(HANDLE& readEnd, HANDLE& writeEnd) {
    // Only the write end is inheritable; the parent closes its own copy after starting the child,
    // so the pipe breaks when the last holder in the child's tree exits.
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    if (!::CreatePipe(&readEnd, &writeEnd, &inheritable, 0)) {
        throw HostError("cannot make a pipe for a child process (Windows error " +
                        std::to_string(::GetLastError()) + ")");
    }
    ::SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
}

// A job whose processes the system ends when its last handle closes: this process holds the only
// one (not inherited), so a child cannot outlive it, however it ends. Null when the system
// refuses one; the child then runs unguarded, as before.
HANDLE makeKillOnCloseJob() {
    HANDLE job = ::CreateJobObjectW(nullptr, nullptr);
    if (job == nullptr) return nullptr;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    // Kill on close is the only limit set; nothing else about the job's processes is restricted.
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!::SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
        ::CloseHandle(job);
        return nullptr;
    }
    return job;
}

// Appends what `pipe` holds to `into`; false once every writer has gone.
bool readAvailable(HANDLE pipe, std::string& into, bool& gotSome) {
    DWORD available = 0;
    // PeekNamedPipe does not block; it fails once every write end has closed, which ends the
    // stream.
    if (!::PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr)) return false;
    if (available == 0) return true;
    char chunk[4096];
    DWORD got = 0;
    const DWORD wanted = available < sizeof chunk ? available : static_cast<DWORD>(sizeof chunk);
    // At most one chunk per call and never more than is waiting, so ReadFile does not block.
    if (!::ReadFile(pipe, chunk, wanted, &got, nullptr) || got == 0) return false;
    into.append(chunk, got);
    gotSome = true;
    return true;
}
} // namespace

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                           const std::string& standardOutputFile, const std::string& resultChannelArgument)
    : system(std::make_unique<System>()) {
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    makePipe(readEnd, writeEnd);
    HANDLE resultsRead = nullptr;
    HANDLE resultsWrite = nullptr;
    // The result channel is a second pipe, made only when an argument for it is given; if making
    // it fails, the first pipe is closed before rethrowing.
    if (!resultChannelArgument.empty()) {
        try {
            makePipe(resultsRead, resultsWrite);
        } catch (const HostError&) {
            ::CloseHandle(readEnd);
            ::CloseHandle(writeEnd);
            throw;
        }
    }
    const auto closeResults = [&] {
        if (resultsRead != nullptr) ::CloseHandle(resultsRead);
        if (resultsWrite != nullptr) ::CloseHandle(resultsWrite);
    };
    // Standard input is the NUL device, opened inheritable, so a child that reads it gets end of
    // file at once.
    HANDLE nothing = ::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                                   OPEN_EXISTING, 0, nullptr);
    HANDLE outputFile = INVALID_HANDLE_VALUE;
    // With a file given, standard output goes there and only standard error uses the pipe.
    if (!standardOutputFile.empty()) {
        outputFile = ::CreateFileW(toWide(standardOutputFile).c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inheritable,
                                   CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (outputFile == INVALID_HANDLE_VALUE) {
            ::CloseHandle(readEnd);
            ::CloseHandle(writeEnd);
            if (nothing != INVALID_HANDLE_VALUE) ::CloseHandle(nothing);
            closeResults();
            throw HostError("cannot make '" + standardOutputFile + "' for a child process's output");
        }
    }

    const std::wstring wideProgram = toWide(program);
    std::wstring line;
    appendQuoted(line, wideProgram);
    for (const std::string& argument : arguments) appendQuoted(line, toWide(argument));
    if (resultsWrite != nullptr) {
        // The child inherits the handle under the same value.
        appendQuoted(line, toWide(resultChannelArgument));
        // The write end's handle value goes as a decimal number right after the channel argument,
        // and ResultChannel in the child parses it back.
        appendQuoted(line, std::to_wstring(reinterpret_cast<std::uintptr_t>(resultsWrite)));
    }

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nothing;
    startup.hStdOutput = outputFile != INVALID_HANDLE_VALUE ? outputFile : writeEnd;
    startup.hStdError = writeEnd;
    PROCESS_INFORMATION started{};
    // Started suspended, so that it is in the job before it runs a single instruction.
    const BOOL ok = ::CreateProcessW(wideProgram.c_str(), line.data(), nullptr, nullptr, TRUE,
                                     CREATE_NO_WINDOW | CREATE_SUSPENDED, nullptr, nullptr, &startup, &started);
    // The error is taken at once, before the CloseHandle calls below can replace it.
    const DWORD error = ::GetLastError();
    ::CloseHandle(writeEnd);
    if (nothing != INVALID_HANDLE_VALUE) ::CloseHandle(nothing);
    if (outputFile != INVALID_HANDLE_VALUE) ::CloseHandle(outputFile);
    // The parent's copies of both write ends are closed whether or not the child started; while
    // one stayed open here, that pipe could never break.
    if (resultsWrite != nullptr) ::CloseHandle(resultsWrite);
    resultsWrite = nullptr;
    if (!ok) {
        ::CloseHandle(readEnd);
        closeResults();
        throw HostError("cannot start '" + program + "' (Windows error " + std::to_string(error) + ")");
    }
    // If no job can be made or the process cannot join it, the child still runs, only without the
    // job's guard.
    system->job = makeKillOnCloseJob();
    if (system->job != nullptr && !::AssignProcessToJobObject(system->job, started.hProcess)) {
        ::CloseHandle(system->job);
        system->job = nullptr;
    }
    ::ResumeThread(started.hThread);
    ::CloseHandle(started.hThread);
    // From here the System owns the process handle and both read ends, and the destructor closes
    // them.
    system->process = started.hProcess;
    system->output = readEnd;
    system->results = resultsRead;
}

ChildProcess::~ChildProcess() {
    // A child not yet waited for is killed and reaped first, so its handle is not closed while it
    // runs.
    if (!system->waited) {
        kill();
        wait();
    }
    if (system->output != nullptr) ::CloseHandle(system->output);
    if (system->results != nullptr) ::CloseHandle(system->results);
    if (system->process != nullptr) ::CloseHandle(system->process);
    if (system->job != nullptr) ::CloseHandle(system->job); // ends what the child started and left running
}

bool ChildProcess::read(std::string& into, int milliseconds) {
    std::string results;
    return read(into, results, milliseconds);
}

bool ChildProcess::read(std::string& into, std::string& results, int milliseconds) {
    const ULONGLONG deadline =
        ::GetTickCount64() + static_cast<ULONGLONG>(milliseconds < 0 ? 0 : milliseconds);
    for (;;) {
        // false only once output has ended and the result channel is gone; the results pipe is
        // still drained after output ends.
        if (system->ended && system->results == nullptr) return false;
        bool gotSome = false;
        // The results first: a crash's last output is then read after the mark of the check it was in.
        if (system->results != nullptr && !readAvailable(system->results, results, gotSome)) {
            ::CloseHandle(system->results); // broken pipe: every writer has gone
            system->results = nullptr;
        }
        if (!system->ended && !readAvailable(system->output, into, gotSome)) system->ended = true;
        if (gotSome) return true;
        if (system->ended && system->results == nullptr) return false;
        // true on timeout as well, with nothing appended; the caller tells the cases apart by what
        // it received.
        if (::GetTickCount64() >= deadline) return true;
        ::Sleep(kPollMilliseconds);
    }
}

void ChildProcess::kill() {
    if (system->process == nullptr || system->waited) return;
    // Ending the job also ends the processes the child started; ending the plain process is the
    // fallback. Either way the exit status is 1.
    if (system->job == nullptr || !::TerminateJobObject(system->job, 1)) ::TerminateProcess(system->process, 1);
}

// Does nothing on this platform.
void ChildProcess::interrupt() {}

// Blocks with no timeout until the child has ended.
ChildExit ChildProcess::wait() {
    ::WaitForSingleObject(system->process, INFINITE);
    system->waited = true;
    DWORD code = 0;
    ::GetExitCodeProcess(system->process, &code);
    ChildExit exit;
    exit.status = static_cast<int>(code);
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%08lX", static_cast<unsigned long>(code));
    // For example 0xC0000409 gives "ended by exception 0xC0000409 (stack buffer overrun)", while 3
    // gives "exited with status 3".
    if (code >= kFirstExceptionCode) {
        exit.crashed = true;
        const char* name = exceptionName(code);
        exit.description = std::string("ended by exception ") + hex +
                           (name != nullptr ? std::string(" (") + name + ")" : "");
    } else {
        exit.description = "exited with status " + std::to_string(code);
    }
    return exit;
}

ResultChannel::ResultChannel(const std::string& name) {
    char* end = nullptr;
    // The name must be the whole decimal handle value and nonzero; anything else leaves the type
    // unknown and leads to the throw below.
    const unsigned long long value = name.empty() ? 0 : std::strtoull(name.c_str(), &end, 10);
    HANDLE handle = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(value));
    DWORD type = FILE_TYPE_UNKNOWN;
    if (value != 0 && *end == '\0') type = ::GetFileType(handle);
    // Not passed on to whatever a module starts.
    if (type != FILE_TYPE_PIPE || !::SetHandleInformation(handle, HANDLE_FLAG_INHERIT, 0)) {
        throw HostError("the result channel '" + name + "' was not given to this process; only modhost itself "
                        "starts its checks this way");
    }
    channel = static_cast<std::intptr_t>(value);
}

bool ResultChannel::write(std::string_view text) {
    HANDLE handle = reinterpret_cast<HANDLE>(channel);
    while (!text.empty()) {
        DWORD written = 0;
        // Writes at most 65536 bytes at a time and loops over short writes; false on a failed or
        // empty write.
        const DWORD wanted = text.size() < 65536 ? static_cast<DWORD>(text.size()) : 65536;
        if (!::WriteFile(handle, text.data(), wanted, &written, nullptr) || written == 0) return false;
        text.remove_prefix(written);
    }
    return true;
}

std::string ownProgramPath() { return executablePath(); }

// Turns off the system's error dialogs and installs endOnCrash, so an unhandled exception ends the
// check process with its code as exit status.
void prepareCheckProcess() {
    ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    ::SetUnhandledExceptionFilter(&endOnCrash);
}

} // namespace host
