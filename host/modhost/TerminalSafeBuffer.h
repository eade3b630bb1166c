// A stream buffer in front of a terminal's: everything written through it is passed through
// terminalSafe() first, line by line, so no text modhost shows (a module's name, a pin name, a
// bad value echoed in an error) can send the terminal escape sequences.
#pragma once

#include <streambuf>
#include <string>

namespace host {

class TerminalSafeBuffer : public std::streambuf {
public:
    explicit TerminalSafeBuffer(std::streambuf* terminal) : target(terminal) {}
    ~TerminalSafeBuffer() override;

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char_type* text, std::streamsize count) override;
    int sync() override;

private:
    // Passes on what is held, except the start of a character that may go on in the next write.
    bool pass(bool whole);
    std::streambuf* target;
    std::string held;
};

} // namespace host
