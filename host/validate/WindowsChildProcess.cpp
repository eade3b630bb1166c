#include "ChildProcess.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "host/loader/HostError.h"
#include "host/loader/Utf16.h"

namespace host {
namespace {
constexpr int kPollMilliseconds = 5;
constexpr DWORD kFirstExceptionCode = 0xC0000000u;

std::wstring toWide(const std::string& utf8) {
    const std::u16string wide = utf8ToUtf16(utf8);
    return std::wstring(wide.begin(), wide.end());
}

std::string toUtf8(const std::wstring& wide) {
    if (wide.empty()) return {};
    const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr,
                                            0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(bytes > 0 ? bytes : 0), '\0');
    if (bytes > 0) {
        ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), bytes,
                              nullptr, nullptr);
    }
    return out;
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

LONG WINAPI endOnCrash(EXCEPTION_POINTERS* exception) {
    // The exception code becomes the exit status, which the parent reads as a crash.
    ::TerminateProcess(::GetCurrentProcess(), exception->ExceptionRecord->ExceptionCode);
    return EXCEPTION_EXECUTE_HANDLER;
}
} // namespace

struct ChildProcess::System {
    HANDLE process = nullptr;
    HANDLE output = nullptr; // read end of the pipe
    bool ended = false;
    bool waited = false;
};

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                           const std::string& standardOutputFile)
    : system(std::make_unique<System>()) {
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (!::CreatePipe(&readEnd, &writeEnd, &inheritable, 0)) {
        throw HostError("cannot make a pipe for a child process (Windows error " +
                        std::to_string(::GetLastError()) + ")");
    }
    ::SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    HANDLE nothing = ::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                                   OPEN_EXISTING, 0, nullptr);
    HANDLE outputFile = INVALID_HANDLE_VALUE;
    if (!standardOutputFile.empty()) {
        outputFile = ::CreateFileW(toWide(standardOutputFile).c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inheritable,
                                   CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (outputFile == INVALID_HANDLE_VALUE) {
            ::CloseHandle(readEnd);
            ::CloseHandle(writeEnd);
            if (nothing != INVALID_HANDLE_VALUE) ::CloseHandle(nothing);
            throw HostError("cannot make '" + standardOutputFile + "' for a child process's output");
        }
    }

    const std::wstring wideProgram = toWide(program);
    std::wstring line;
    appendQuoted(line, wideProgram);
    for (const std::string& argument : arguments) appendQuoted(line, toWide(argument));

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nothing;
    startup.hStdOutput = outputFile != INVALID_HANDLE_VALUE ? outputFile : writeEnd;
    startup.hStdError = writeEnd;
    PROCESS_INFORMATION started{};
    const BOOL ok = ::CreateProcessW(wideProgram.c_str(), line.data(), nullptr, nullptr, TRUE,
                                     CREATE_NO_WINDOW, nullptr, nullptr, &startup, &started);
    const DWORD error = ::GetLastError();
    ::CloseHandle(writeEnd);
    if (nothing != INVALID_HANDLE_VALUE) ::CloseHandle(nothing);
    if (outputFile != INVALID_HANDLE_VALUE) ::CloseHandle(outputFile);
    if (!ok) {
        ::CloseHandle(readEnd);
        throw HostError("cannot start '" + program + "' (Windows error " + std::to_string(error) + ")");
    }
    ::CloseHandle(started.hThread);
    system->process = started.hProcess;
    system->output = readEnd;
}

ChildProcess::~ChildProcess() {
    if (!system->waited) {
        kill();
        wait();
    }
    if (system->output != nullptr) ::CloseHandle(system->output);
    if (system->process != nullptr) ::CloseHandle(system->process);
}

bool ChildProcess::read(std::string& into, int milliseconds) {
    if (system->ended) return false;
    const ULONGLONG deadline =
        ::GetTickCount64() + static_cast<ULONGLONG>(milliseconds < 0 ? 0 : milliseconds);
    for (;;) {
        DWORD available = 0;
        if (!::PeekNamedPipe(system->output, nullptr, 0, nullptr, &available, nullptr)) {
            system->ended = true; // broken pipe: every writer has gone
            return false;
        }
        if (available > 0) {
            char chunk[4096];
            DWORD got = 0;
            const DWORD wanted = available < sizeof chunk ? available : static_cast<DWORD>(sizeof chunk);
            if (!::ReadFile(system->output, chunk, wanted, &got, nullptr) || got == 0) {
                system->ended = true;
                return false;
            }
            into.append(chunk, got);
            return true;
        }
        if (::GetTickCount64() >= deadline) return true;
        ::Sleep(kPollMilliseconds);
    }
}

void ChildProcess::kill() {
    if (system->process != nullptr && !system->waited) ::TerminateProcess(system->process, 1);
}

void ChildProcess::interrupt() {}

ChildExit ChildProcess::wait() {
    ::WaitForSingleObject(system->process, INFINITE);
    system->waited = true;
    DWORD code = 0;
    ::GetExitCodeProcess(system->process, &code);
    ChildExit exit;
    exit.status = static_cast<int>(code);
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%08lX", static_cast<unsigned long>(code));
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

std::string ownProgramPath() {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) return {};
        if (length < buffer.size()) {
            buffer.resize(length);
            return toUtf8(buffer);
        }
        buffer.resize(buffer.size() * 2);
    }
}

void prepareCheckProcess() {
    ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    ::SetUnhandledExceptionFilter(&endOnCrash);
}

} // namespace host
