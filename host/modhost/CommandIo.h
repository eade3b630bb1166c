// The streams a subcommand reads and writes, of two kinds: text for a person, made safe for a
// terminal on its way, and documents, written byte for byte. Each kind is a type of its own, so
// that a document cannot go through the person's filter, which would break it, and a person's
// text cannot go out raw.
#pragma once

#include <istream>
#include <memory>
#include <ostream>

namespace host {

// Where a document goes (JSON, SVG, JUnit XML, CSV, samples): byte for byte.
class DocumentOut {
public:
    explicit DocumentOut(std::ostream& bytes) : target(&bytes) {}
    std::ostream& stream() const { return *target; }

private:
    std::ostream* target;
};

// Where text for a person goes (tables, messages, help, progress): only CommandIo makes one, in
// front of a TerminalSafeBuffer, so everything written through it is made safe, once, there.
class TextOut {
public:
    template <class T>
    const TextOut& operator<<(const T& value) const {
        *target << value;
        return *this;
    }
    const TextOut& operator<<(std::ostream& (*manipulator)(std::ostream&)) const {
        manipulator(*target);
        return *this;
    }
    void flush() const { target->flush(); }
    // False once a write has failed.
    explicit operator bool() const { return !target->fail(); }

private:
    friend class CommandIo;
    explicit TextOut(std::ostream& safe) : target(&safe) {}
    std::ostream* target;
};

class CommandIo {
public:
    // Text to `out` and `err`, made safe; documents to `out` byte for byte (tests on strings).
    CommandIo(std::istream& in, std::ostream& out, std::ostream& err, bool errIsTerminal = false);
    // The program: text through filters in front of the two buffers, documents to `documents`.
    CommandIo(std::istream& in, std::streambuf* textOut, std::streambuf* textErr, bool errIsTerminal,
              std::ostream& documents);
    ~CommandIo();
    CommandIo(const CommandIo&) = delete;
    CommandIo& operator=(const CommandIo&) = delete;

    DocumentOut document() const { return DocumentOut(*documents); }
    // Passes on what the filters hold.
    void flush() const;

private:
    struct SafeText;
    std::unique_ptr<SafeText> safeOut;
    std::unique_ptr<SafeText> safeErr;
    std::ostream* documents;

public:
    std::istream& in;
    TextOut out;
    TextOut err;          // messages at once, as std::cerr gives them
    bool errIsTerminal;   // progress bars only go to a terminal
};

} // namespace host
