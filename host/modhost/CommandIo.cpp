#include "CommandIo.h"

#include "TerminalSafeBuffer.h"

namespace host {

CommandIo::CommandIo(std::istream& input, std::ostream& text, std::ostream& errors, bool errorsAtTerminal)
    : CommandIo(input, text.rdbuf(), errors.rdbuf(), errorsAtTerminal, text) {}

CommandIo::CommandIo(std::istream& input, std::streambuf* textOut, std::streambuf* textErr, bool errorsAtTerminal,
                     std::ostream& documentStream)
    : safeOut(std::make_unique<SafeTextStream>(textOut)), safeErr(std::make_unique<SafeTextStream>(textErr)),
      documents(&documentStream), in(input), out(safeOut->text()), err(safeErr->text()),
      errIsTerminal(errorsAtTerminal) {
    safeErr->filtered().setf(std::ios::unitbuf);
}

CommandIo::~CommandIo() { flush(); }

void CommandIo::flush() const {
    safeOut->filtered().flush();
    safeErr->filtered().flush();
}

} // namespace host
