/*
 * Puts a terminal-safe filter between each text stream and its buffer: a SafeText owns a
 * TerminalSafeBuffer and an ostream writing into it, and out and err refer to those ostreams,
 * while documents go straight to the raw stream.
 */
#include "CommandIo.h"

#include "TerminalSafeBuffer.h"

namespace host {

struct CommandIo::SafeText {
    // filter is declared before stream, so it already exists when stream is handed its address.
    explicit SafeText(std::streambuf* target) : filter(target), stream(&filter) {}
    TerminalSafeBuffer filter;
    std::ostream stream;
};

CommandIo::CommandIo(std::istream& input, std::ostream& text, std::ostream& errors, bool errorsAtTerminal)
    : CommandIo(input, text.rdbuf(), errors.rdbuf(), errorsAtTerminal, text) {}

CommandIo::CommandIo(std::istream& input, std::streambuf* textOut, std::streambuf* textErr, bool errorsAtTerminal,
                     std::ostream& documentStream)
    : safeOut(std::make_unique<SafeText>(textOut)), safeErr(std::make_unique<SafeText>(textErr)),
      documents(&documentStream), in(input), out(safeOut->stream), err(safeErr->stream),
      errIsTerminal(errorsAtTerminal) {
    // Flushes err after every write, so messages appear at once.
    safeErr->stream.setf(std::ios::unitbuf);
}

CommandIo::~CommandIo() { flush(); }

void CommandIo::flush() const {
    safeOut->stream.flush();
    safeErr->stream.flush();
}

} // namespace host
