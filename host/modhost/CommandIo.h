// The streams a subcommand reads and writes, so that tests can run it on strings.
#pragma once

#include <iosfwd>

namespace host {

// Where a document goes (JSON, SVG, JUnit XML, CSV, samples): byte for byte, never through the
// filter that makes text safe for a terminal, which would break it. A type of its own, so that
// a document is not written into the stream for people by mistake.
class DocumentOut {
public:
    explicit DocumentOut(std::ostream& bytes) : target(&bytes) {}
    std::ostream& stream() const { return *target; }

private:
    std::ostream* target;
};

struct CommandIo {
    std::istream& in;
    std::ostream& out; // text for people; the program makes it terminal-safe, once, there
    std::ostream& err;
    bool errIsTerminal = false; // progress bars only go to a terminal
    std::ostream* bytes = nullptr; // standard output byte for byte; null: `out` (tests on strings)

    DocumentOut document() const { return DocumentOut(bytes != nullptr ? *bytes : out); }
};

} // namespace host
