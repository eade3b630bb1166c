// Texts made safe for where they go, whoever wrote them: modules' names, about texts, pin names
// and list items, titles given on the command line, bytes read from standard input. Module
// texts need not be UTF-8: they may be in an 8-bit code page, or plain garbage.
#pragma once

#include <string>
#include <string_view>

namespace host {

// A quoted JSON string, valid whatever `text` holds: quote and backslash escaped, line feed,
// carriage return and tab as \n, \r, \t, other control characters (C0, DEL and C1) as \u00XX,
// well-formed UTF-8 kept, and every byte that is not part of it read as Latin-1 (so nothing is
// lost). The result is plain printable text.
std::string jsonString(std::string_view text);

enum class LineBreaks { Kept, Escaped };

// For a terminal: control characters (C0, DEL, and C1, which start escape sequences too) and
// bytes that are not well-formed UTF-8 are shown as \xNN, so nothing written can move the
// cursor, recolour or retitle a terminal. Line feed, carriage return and tab are kept unless
// `lineBreaks` asks for one line.
std::string terminalSafe(std::string_view text, LineBreaks lineBreaks = LineBreaks::Kept);

// A text from a module (or a name given on the command line) inside a line for people: as
// terminalSafe, with line feed, carriage return and tab escaped too, so that it can break
// neither the line nor the columns around it.
std::string oneLine(std::string_view text);
// The same in double quotes, as names are shown (trailing blanks count).
std::string quotedLine(std::string_view text);

// For XML text and attribute values: markup characters as entities; every character XML 1.0
// does not allow (controls other than tab, line feed and carriage return, U+FFFE, U+FFFF) and
// every byte that is not UTF-8 as U+FFFD, so the document stays well-formed.
std::string xmlSafe(std::string_view text);

// One CSV field: quoted when it holds a separator, a quote or a line break (quotes doubled),
// with other control characters (but tab) and bytes that are not UTF-8 as U+FFFD.
std::string csvField(std::string_view text);

} // namespace host
