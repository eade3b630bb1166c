// Texts from modules and from the command line, made safe for a terminal, XML and CSV.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "host/base/SafeText.h"
#include "host/modhost/TerminalSafeBuffer.h"

namespace {

// One row of the table: an input text and what each of the three functions must return for it;
// `name` becomes the test's name.
struct SafeCase {
    const char* name;
    std::string text;
    std::string terminal;
    std::string xml;
    std::string csv;
};

// The terminal form turns each refused byte into a lowercase \x escape. The XML and CSV forms put
// a three-byte replacement sequence in place of each bad byte. Bytes of a bad sequence count one
// by one, so the overlong pair gives two replacements and the surrogate gives three. Tab, CR and
// LF are kept everywhere. DEL and the C1 control pass into XML but not into CSV.
const SafeCase kCases[] = {
    {"PlainText", "Vintu Rescaler", "Vintu Rescaler", "Vintu Rescaler", "Vintu Rescaler"},
    {"Utf8Kept", "Gr\xC3\xB6\xC3\x9F" "e \xE2\x82\xAC", "Gr\xC3\xB6\xC3\x9F" "e \xE2\x82\xAC",
     "Gr\xC3\xB6\xC3\x9F" "e \xE2\x82\xAC", "Gr\xC3\xB6\xC3\x9F" "e \xE2\x82\xAC"},
    {"EscapeSequence", "\x1b[31mred", "\\x1b[31mred", "\xEF\xBF\xBD[31mred", "\xEF\xBF\xBD[31mred"},
    {"BellAndDelete", "a\ab\x7f", "a\\x07b\\x7f", "a\xEF\xBF\xBD" "b\x7f", "a\xEF\xBF\xBD" "b\xEF\xBF\xBD"},
    {"LineBreaksAndTab", "a\tb\r\nc", "a\tb\r\nc", "a\tb\r\nc", "\"a\tb\r\nc\""},
    {"C1Control", "a\xC2\x9B" "b", "a\\xc2\\x9bb", "a\xC2\x9B" "b", "a\xC2\x9B" "b"},
    {"NotUtf8", "a\xFF" "b", "a\\xffb", "a\xEF\xBF\xBD" "b", "a\xEF\xBF\xBD" "b"},
    {"OverlongSlash", "\xC0\xAF", "\\xc0\\xaf", "\xEF\xBF\xBD\xEF\xBF\xBD", "\xEF\xBF\xBD\xEF\xBF\xBD"},
    {"Surrogate", "\xED\xA0\x80", "\\xed\\xa0\\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD",
     "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    {"CutSequence", "a\xE2\x82", "a\\xe2\\x82", "a\xEF\xBF\xBD\xEF\xBF\xBD", "a\xEF\xBF\xBD\xEF\xBF\xBD"},
    {"Markup", "<a href=\"x\">&'", "<a href=\"x\">&'", "&lt;a href=&quot;x&quot;&gt;&amp;&apos;",
     "\"<a href=\"\"x\"\">&'\""},
    {"NotACharacterInXml", "\xEF\xBF\xBE", "\xEF\xBF\xBE", "\xEF\xBF\xBD", "\xEF\xBF\xBE"},
    {"Separator", "Round Off, Up", "Round Off, Up", "Round Off, Up", "\"Round Off, Up\""},
};

class SafeTextCase : public ::testing::TestWithParam<SafeCase> {};

// All three functions see the same input, so one case shows where their rules differ.
TEST_P(SafeTextCase, MadeSafeForEachPlace) {
    const SafeCase& c = GetParam();
    EXPECT_EQ(host::terminalSafe(c.text), c.terminal);
    EXPECT_EQ(host::xmlSafe(c.text), c.xml);
    EXPECT_EQ(host::csvField(c.text), c.csv);
}

// The lambda names each instance after its case, so a failure reads as for example
// Texts/SafeTextCase.MadeSafeForEachPlace/Surrogate.
INSTANTIATE_TEST_SUITE_P(Texts, SafeTextCase, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A character split across two writes is one character, not two bad bytes; an escape sequence
// is neutralised however it is written.
TEST(TerminalSafeBuffer, JoinsCharactersSplitAcrossWrites) {
    std::ostringstream terminal;
    {
        // The buffer writes into the stream's own buffer, so whatever it passes on shows up in
        // terminal.str().
        host::TerminalSafeBuffer buffer(terminal.rdbuf());
        std::ostream out(&buffer);
        // The flush after the lead byte forces the buffer to hold the incomplete character rather
        // than escape it, and the escape byte is sent apart from its "[2J" tail.
        out << "\xE2" << std::flush << "\x82" << "\xAC" << " \x1b" << "[2J\n";
        // This ends on a lone lead byte that is never completed; leaving the scope destroys the
        // buffer, which must then pass that byte on escaped.
        out << "tail \xC3";
    }
    // The three-byte character arrives joined, ESC is spelled out, the newline is kept and the
    // dangling byte comes out as \xc3.
    EXPECT_EQ(terminal.str(), "\xE2\x82\xAC \\x1b[2J\ntail \\xc3");
}

} // namespace
