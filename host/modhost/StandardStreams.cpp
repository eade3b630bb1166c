#include "StandardStreams.h"

#include <cerrno>
#include <cstring>
#include <iostream>
#include <streambuf>

#include "host/base/Platform.h"

namespace host {
namespace {
constexpr int kStandardError = 2;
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
            const long written = writeToDescriptor(fd, next, static_cast<std::size_t>(end - next));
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
    : outputBuffer(std::make_unique<OutputBuffer>(takeOverStandardOutput())), output(outputBuffer.get()),
      streams(std::cin, outputBuffer.get(), std::cerr.rdbuf(), isTerminal(kStandardError), output) {}

StandardStreams::~StandardStreams() {
    finish();
    if (outputBuffer->descriptor() >= 0) closeDescriptor(outputBuffer->descriptor());
}

std::optional<std::string> StandardStreams::finish() {
    streams.flush();
    output.flush();
    return outputBuffer->reason();
}

} // namespace host
