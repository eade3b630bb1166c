// Texts made safe for where they go, whoever wrote them: modules' names, about texts, pin names
// and list items, titles given on the command line, bytes read from standard input.
#pragma once

#include <string>
#include <string_view>

namespace host {

// For a terminal: control characters other than line feed, carriage return and tab, C1
// controls (which start escape sequences too) and bytes that are not UTF-8 are shown as
// \xNN or \uNNNN, so nothing written can move the cursor, recolour or retitle a terminal.
std::string terminalSafe(std::string_view text);

// For XML text and attribute values: markup characters as entities; every character XML 1.0
// does not allow (controls other than tab, line feed and carriage return, U+FFFE, U+FFFF) and
// every byte that is not UTF-8 as U+FFFD, so the document stays well-formed.
std::string xmlSafe(std::string_view text);

// One CSV field: quoted when it holds a separator, a quote or a line break (quotes doubled),
// with other control characters (but tab) and bytes that are not UTF-8 as U+FFFD.
std::string csvField(std::string_view text);

} // namespace host
