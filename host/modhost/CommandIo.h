// The streams a subcommand reads and writes, so that tests can run it on strings.
#pragma once

#include <iosfwd>

namespace host {

struct CommandIo {
    std::istream& in;
    std::ostream& out; // text for people; the program makes it terminal-safe
    std::ostream& err;
    bool errIsTerminal = false; // progress bars only go to a terminal
    std::ostream* bytes = nullptr; // standard output byte for byte, for sample data; null: `out`

    std::ostream& byteOut() const { return bytes != nullptr ? *bytes : out; }
};

} // namespace host
