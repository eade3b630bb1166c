// `modhost info`: the module's properties, objects and pin table, as text and as JSON.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CliTestSupport.h"
#include "host/modhost/InfoCommand.h"
#include "host/base/JsonWriter.h"

namespace {

using clitest::collapsedLines;
using clitest::run;

// Compares whole lines only, so each expected string below must equal one entry of
// `collapsedLines` exactly; a longer line that merely contains it does not count.
bool hasLine(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Each expected line may appear anywhere in the output and in any order; only its presence is
// checked, not its position.
TEST(InfoCommand, ShowsTheRescalerAsTheHostSeesIt) {
    const auto result = run(&host::runInfoCommand, {RESCALER_LIBRARY});
    ASSERT_EQ(result.code, 0) << result.err;
    const std::vector<std::string> lines = collapsedLines(result.out);
    // The pin table is checked through its header and three rows: the input pin 0, the property
    // pin 3 with default "-5", and the output pin 5, whose default column reads "none". Each pin
    // on the audio side has a plug equal to its index.
    for (const char* line : {"Vintu Rescaler", "module id \"Vintu Rescaler\"", "SDK version 2230",
                             "objects audio side (kind 1), no user-interface side (kind 2 refused)",
                             "pins 6, with 6 plugs on the audio side", "Vintu Rescaler v1.2",
                             "High out - Set the range of the highest output value",
                             "# name direction data type flags default plug",
                             "0 \"Input\" input audio 0x00000 \"0\" 0", "3 \"Low out\" property audio 0x00000 \"-5\" 3",
                             "5 \"Output\" output audio 0x00000 none 5"}) {
        EXPECT_TRUE(hasLine(lines, line)) << line << "\n" << result.out;
    }
}

// Of this module's 9 pins, only 4 have plugs on the audio side. Pins on the user-interface side
// show "none" in the plug column and end with "(user-interface side)".
TEST(InfoCommand, ShowsListItemsPlugsAndRoutesOfTheFloatToListModule) {
    const auto result = run(&host::runInfoCommand, {FLOAT_TO_LIST_LIBRARY});
    ASSERT_EQ(result.code, 0) << result.err;
    const std::vector<std::string> lines = collapsedLines(result.out);
    // The last two lines are the route lines. One names the audio-side pin that feeds a
    // user-interface pin; the other names the user-interface pin that reaches the audio side
    // through plug 1.
    for (const char* line :
         {"objects audio side (kind 1), user-interface side (kind 2)", "pins 9, with 4 plugs on the audio side",
          "1 \"DSP 2 GUI - In\" input float 0x30500 none none (user-interface side)",
          "2 \"GUI 2 DSP - In\" input integer 0x28500 none 1",
          "6 \"Choose by \" property list 0x20400 \"0\" none (user-interface side)",
          "items: \"Truncate\"=0, \"Round Off\"=1, \"Round Up\"=2", "items: \"Value\"=0, \"Index\"=1",
          "pin 0 \"DSP 2 GUI - Out\" (audio side) feeds pin 1 \"DSP 2 GUI - In\" (user-interface side)",
          "pin 2 \"GUI 2 DSP - In\" (written by the user-interface side) reaches the audio side as plug 1"}) {
        EXPECT_TRUE(hasLine(lines, line)) << line << "\n" << result.out;
    }
}

// Scans the JSON as plain text instead of parsing it, so the counted snippets also fix its
// spacing, with one space after each colon.
TEST(InfoCommand, JsonCarriesEveryFieldOfEveryPin) {
    const auto result = run(&host::runInfoCommand, {FLOAT_TO_LIST_LIBRARY, "--json"});
    ASSERT_EQ(result.code, 0) << result.err;
    const std::string& json = result.out;
    EXPECT_EQ(json.front(), '{');
    EXPECT_EQ(json.substr(json.size() - 2), "}\n");
    // The search restarts one byte past each match, so overlapping matches are each counted.
    const auto count = [&](const std::string& text) {
        std::size_t n = 0;
        for (std::size_t at = json.find(text); at != std::string::npos; at = json.find(text, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("\"index\": "), 9u);
    // 9 pins minus the 4 that have plugs leaves 5 pins whose plug is null.
    EXPECT_EQ(count("\"plug\": null"), 5u);
    EXPECT_EQ(count("\"feedsPin\": 1"), 1u);
    EXPECT_EQ(count("\"userInterface\": true"), 1u);
    EXPECT_EQ(count("\"name\": \"Choose by \""), 1u);
    EXPECT_EQ(count("\"listText\": \"Truncate=0,Round Off,Round Up\""), 1u);
    EXPECT_EQ(count("\"flags\": 197888"), 1u); // 0x30500
    // The snippet includes the trailing comma and line feed, so the "text" field of "Round Up"
    // must be followed by another field on the next line.
    EXPECT_EQ(count("\"text\": \"Round Up\",\n"), 1u);
    // The about text keeps its line feeds, escaped.
    EXPECT_EQ(count("\"aboutText\": \"Zorlo Tarnel - v1.1.0\\n"), 1u);
}

#ifdef FIXTURE_CHATTY_TEXTS_LIBRARY
// A module's line breaks and tabs stay inside their line and column; its about text keeps only
// its own line feeds.
TEST(InfoCommand, KeepsAModulesLineBreaksAndTabsInsideTheirLines) {
    const auto result = run(&host::runInfoCommand, {FIXTURE_CHATTY_TEXTS_LIBRARY});
    ASSERT_EQ(result.code, 0) << result.err;
    // The output must start with the display name, with each control byte written as a lowercase
    // "\x" escape in two hex digits. The CR LF and the tab stay on that one line.
    EXPECT_EQ(result.out.rfind("Chatty \\x1b[31mRed\\x1b[0m\\x07 Gain\\x0d\\x0aSecond\\x09Line\n", 0), 0u) << result.out;
    // The about text is indented by two spaces. The byte 0xFF that is not UTF-8 appears as "\xff",
    // not as a raw byte.
    EXPECT_NE(result.out.find("\n  Halves its input.\\x01\\x7f Bell:\\x07, tab:\\x09, bad byte:\\xff.\n"),
              std::string::npos)
        << result.out;
    // No raw carriage return or tab may appear anywhere in the output.
    EXPECT_EQ(result.out.find_first_of("\r\t"), std::string::npos) << result.out;
}
#endif

TEST(JsonText, EscapesControlsAndKeepsEveryByte) {
    // Quote, backslash, line feed and tab take their short JSON escapes.
    EXPECT_EQ(host::JsonWriter::quoted("a\"b\\c\n\t"), "\"a\\\"b\\\\c\\n\\t\"");
    EXPECT_EQ(host::JsonWriter::quoted("\x01\xC3\xA9"), "\"\\u0001\xC3\xA9\"");
    EXPECT_EQ(host::JsonWriter::quoted("\xFF"), "\"\\u00ff\""); // not UTF-8: read as Latin-1
}

} // namespace
