#include "StandardStreams.h"

#include <cerrno>
#include <cstring>
#include <iostream>
#include <streambuf>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace host {
namespace {
constexpr int kStandardOutput = 1;
constexpr int kStandardError = 2;

// A private copy of descriptor 1 for modhost; descriptor 1 itself then goes to standard error.
int keepStandardOutput() {
#ifdef _WIN32
    const int kept = ::_dup(kStandardOutput);
    if (kept >= 0) ::_setmode(kept, _O_BINARY); // sample data and JSON go out byte for byte
    ::_dup2(kStandardError, kStandardOutput);
    ::SetStdHandle(STD_OUTPUT_HANDLE, ::GetStdHandle(STD_ERROR_HANDLE));
#else
    const int kept = ::fcntl(kStandardOutput, F_DUPFD_CLOEXEC, 3);
    ::dup2(kStandardError, kStandardOutput);
#endif
    return kept;
}

bool isTerminal(int fd) {
#ifdef _WIN32
    return fd >= 0 && ::_isatty(fd) != 0;
#else
    return fd >= 0 && ::isatty(fd) != 0;
#endif
}

long writeSome(int fd, const char* data, std::size_t size) {
#ifdef _WIN32
    return ::_write(fd, data, static_cast<unsigned>(size));
#else
    return static_cast<long>(::write(fd, data, size));
#endif
}
} // namespace

class StandardStreams::OutputBuffer : public std::streambuf {
public:
    // At a terminal a person sees each line when it is done; pipes and files get full buffers.
    explicit OutputBuffer(int descriptor) : fd(descriptor), lineByLine(host::isTerminal(descriptor)) {
        if (fd < 0) failure = errno != 0 ? errno : EBADF;
        resetPutArea();
    }
    std::optional<std::string> reason() const {
        if (failure == 0) return std::nullopt;
        return std::string(std::strerror(failure));
    }
    int descriptor() const { return fd; }

protected:
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return drain() ? traits_type::not_eof(c) : c;
        if (lineByLine) {
            space[pending++] = traits_type::to_char_type(c);
            const bool lineDone = traits_type::to_char_type(c) == '\n' || pending == sizeof space;
            if (lineDone && !drain()) return traits_type::eof();
            return c;
        }
        if (!drain()) return traits_type::eof();
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
        return c;
    }
    int sync() override { return drain() ? 0 : -1; }

private:
    // Line by line, the put area stays empty so that every character comes through overflow.
    void resetPutArea() {
        pending = 0;
        setp(space, lineByLine ? space : space + sizeof space);
    }

    // Writes out what is buffered; false, with the reason kept, once a write has failed.
    bool drain() {
        const char* next = space;
        const char* end = lineByLine ? space + pending : pptr();
        while (next < end && failure == 0) {
            const long written = writeSome(fd, next, static_cast<std::size_t>(end - next));
            if (written < 0 && errno == EINTR) continue;
            if (written <= 0) {
                failure = written < 0 ? errno : EIO;
                break;
            }
            next += written;
        }
        resetPutArea();
        return failure == 0;
    }

    int fd;
    bool lineByLine;
    int failure = 0;
    std::size_t pending = 0; // line by line: characters held in `space`
    char space[64 * 1024];
};

StandardStreams::StandardStreams()
    : outputBuffer(std::make_unique<OutputBuffer>(keepStandardOutput())), output(outputBuffer.get()),
      streams(std::cin, outputBuffer.get(), std::cerr.rdbuf(), isTerminal(kStandardError), output) {}

StandardStreams::~StandardStreams() {
    finish();
#ifdef _WIN32
    if (outputBuffer->descriptor() >= 0) ::_close(outputBuffer->descriptor());
#else
    if (outputBuffer->descriptor() >= 0) ::close(outputBuffer->descriptor());
#endif
}

std::optional<std::string> StandardStreams::finish() {
    streams.flush();
    output.flush();
    return outputBuffer->reason();
}

} // namespace host
