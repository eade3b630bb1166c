// Module texts on their way into a JSON document and onto a terminal: whatever bytes a module
// gives, the document stays valid and no control character reaches the terminal.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

#include "ValidateRun.h"
#include "host/base/SafeText.h"

namespace validatetest {
namespace {
struct TextCase {
    const char* label;
    std::string text;
    std::string json;      // what jsonString writes, quotes included
    std::string printable; // what terminalSafe writes for one line
};

const TextCase kTexts[] = {
    {"Plain", "Gain 2", "\"Gain 2\"", "Gain 2"},
    {"QuoteAndBackslash", "a \"b\" \\c", "\"a \\\"b\\\" \\\\c\"", "a \"b\" \\c"},
    {"TerminalEscape", "\x1b[31mRed\x1b[0m", "\"\\u001b[31mRed\\u001b[0m\"", "\\x1b[31mRed\\x1b[0m"},
    {"BellTabNewline", "a\a\t\n", "\"a\\u0007\\t\\n\"", "a\\x07\\x09\\x0a"},
    {"Delete", "x\x7fy", "\"x\\u007fy\"", "x\\x7fy"},
    {"ByteZero", std::string("a\0b", 3), "\"a\\u0000b\"", "a\\x00b"},
    {"Utf8Kept", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb5", "\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb5\"",
     "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb5"},
    // U+009B is a one-character terminal escape (CSI) in UTF-8 terminals.
    {"C1Control", "a\xc2\x9b" "2J", "\"a\\u009b2J\"", "a\\xc2\\x9b2J"},
    {"Latin1Byte", "caf\xe9", "\"caf\\u00e9\"", "caf\\xe9"},
    {"CutSequence", "\xe2\x82", "\"\\u00e2\\u0082\"", "\\xe2\\x82"},
    {"Overlong", "\xc0\xaf\xe0\x80\xaf", "\"\\u00c0\\u00af\\u00e0\\u0080\\u00af\"", "\\xc0\\xaf\\xe0\\x80\\xaf"},
    {"Surrogate", "\xed\xa0\x80", "\"\\u00ed\\u00a0\\u0080\"", "\\xed\\xa0\\x80"},
    {"PastUnicode", "\xf4\x90\x80\x80", "\"\\u00f4\\u0090\\u0080\\u0080\"", "\\xf4\\x90\\x80\\x80"},
};

class ReportText : public testing::TestWithParam<TextCase> {};

TEST_P(ReportText, KeepsDocumentsValidAndTerminalsQuiet) {
    const TextCase& text = GetParam();
    const std::string json = host::jsonString(text.text);
    EXPECT_EQ(json, text.json);
    std::string error;
    EXPECT_TRUE(parseJson(json, &error)) << error << ": " << json;
    const std::string printable = host::terminalSafe(text.text, host::LineBreaks::Escaped);
    EXPECT_EQ(printable, text.printable);
    for (const char c : printable) {
        const auto byte = static_cast<unsigned char>(c);
        EXPECT_TRUE(byte >= 0x20 && byte != 0x7f) << "control byte " << int(byte) << " in " << printable;
    }
}

INSTANTIATE_TEST_SUITE_P(ModuleTexts, ReportText, testing::ValuesIn(kTexts),
                         [](const testing::TestParamInfo<TextCase>& info) { return std::string(info.param.label); });

} // namespace
} // namespace validatetest
