// `modhost choose`: floats through the float-to-list module with settings from --set, one row
// per float with the list value and the item's text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CliTestSupport.h"
#include "host/modhost/ChooseCommand.h"

namespace {

using clitest::collapsedLines;
using clitest::run;

// One command line and its expected output. list goes to --list, settings are appended as written,
// input is the lone float, and row is compared after collapsing blanks. Setting names match
// without regard to case or to the trailing blank of "Choose by ". Values take words or numbers:
// off, no, false and 0 all turn checking off, and Rounding Mode=2 selects Round Up.
struct ChooseCase {
    const char* name;
    const char* list;
    std::vector<std::string> settings;
    const char* input;
    const char* row; // the row with its blanks collapsed: float, value, item
};

// Cases of the module's documented behaviour, given the way a person types them.
const ChooseCase kChooseCases[] = {
    {"ValueTruncate", "a=2,b=3", {"--set", "Check For Valid Choice=off"}, "2.7", "2.7 2 \"a\""},
    {"ValueTruncateNegative", "a", {"--set", "check for valid choice=0"}, "-0.2", "-0.2 -1 (none)"},
    {"ValueRoundOff", "x=3", {"--set", "Rounding Mode=Round Off", "--set", "Check For Valid Choice=no"}, "2.5",
     "2.5 3 \"x\""},
    {"ValueRoundUpNegative", "x", {"--set", "Rounding Mode=2", "--set", "Check For Valid Choice=false"}, "-2.7",
     "-2.7 -2 (none)"},
    {"ValueBeyond16Bits", "a", {"--set", "Check For Valid Choice=0"}, "70000", "70000 4464 (none)"},
    {"IndexInside", "a=10,b=20,c=30", {"--set", "Choose by =Index"}, "1.2", "1.2 20 \"b\""},
    {"IndexBelow", "a=10,b=20,c=30", {"--set", "choose by=index"}, "-3", "-3 10 \"a\""},
    {"IndexWrapsTo16Bits", "a=10,b=20,c=30", {"--set", "Choose by =1"}, "40000", "40000 10 \"a\""},
    {"IndexRoundUp", "a=10,b=20,c=30,d=40", {"--set", "Choose by =Index", "--set", "Rounding Mode=Round Up"}, "2.5",
     "2.5 40 \"d\""},
    {"Snapped", "a=0,b=5,c=10", {}, "7.4", "7.4 5 \"b\""},
    {"SnapTieGoesFirst", "a=0,b=10", {}, "5", "5 0 \"a\""},
    {"FirstItemOfTheValue", "one=1,uno=1", {}, "1", "1 1 \"one\""},
    // An item's line breaks and tabs stay inside its row.
    {"ItemWithATab", "a\tb=1", {}, "1", "1 1 \"a\\x09b\""},
    {"ItemWithALineBreak", "a=1,c\r\nd=2", {}, "2", "2 2 \"c\\x0d\\x0ad\""},
};

class ChooseRows : public ::testing::TestWithParam<ChooseCase> {};

// Traced from the cases: Truncate takes -0.2 down to -1, and Round Up takes -2.7 to -2. 70000
// comes out as 70000 - 65536 = 4464. By Index, 1.2 truncates to index 1 (b=20), and 40000 as a
// 16-bit number is -25536, which, like -3, picks the first item. With the defaults, 7.4 truncates
// to 7 and snaps to the nearer listed 5, and 5, halfway between 0 and 10, goes to the first.
TEST_P(ChooseRows, ShowTheFloatTheListValueAndItsItem) {
    const ChooseCase& c = GetParam();
    // --no-header leaves only the row, and the float goes last, after the settings.
    std::vector<std::string> arguments = {FLOAT_TO_LIST_LIBRARY, "--list", c.list, "--no-header"};
    arguments.insert(arguments.end(), c.settings.begin(), c.settings.end());
    arguments.push_back(c.input);
    const auto result = run(&host::runChooseCommand, arguments);
    ASSERT_EQ(result.code, 0) << result.err;
    // With the header off, one float gives exactly one line.
    EXPECT_EQ(collapsedLines(result.out), std::vector<std::string>{c.row});
}

INSTANTIATE_TEST_SUITE_P(Choose, ChooseRows, ::testing::ValuesIn(kChooseCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The same floats on standard input, as an editor may save them.
struct StandardInput {
    const char* name;
    const char* text;
};

// All three texts hold the same four floats. Blank lines and lines starting with '#' are skipped,
// floats may be separated by line breaks, commas or semicolons, and CRLF endings are accepted. The
// leading byte order mark is skipped even when a comment follows it.
const StandardInput kStandardInputs[] = {
    {"LinesCommentsAndCrLf", "0.25\n\n# skipped\n1.5, 7.5\r\n12\n"},
    {"ByteOrderMark", "\xEF\xBB\xBF" "0.25\n\n# skipped\n1.5, 7.5\r\n12\n"},
    {"ByteOrderMarkBeforeAComment", "\xEF\xBB\xBF# floats\r\n0.25\r\n1.5;7.5\r\n12"},
};

class ChooseFromStandardInput : public ::testing::TestWithParam<StandardInput> {};

TEST_P(ChooseFromStandardInput, ReadsFloatsWithoutArguments) {
    // With no float among the arguments, the floats come from standard input, and without
    // --no-header the header lines come first.
    const auto result =
        run(&host::runChooseCommand, {FLOAT_TO_LIST_LIBRARY, "--list", "Off,Low,Mid=5,High=10"}, GetParam().text);
    ASSERT_EQ(result.code, 0) << result.err;
    const std::vector<std::string> lines = collapsedLines(result.out);
    // The settings line shows the defaults: Truncate, by Value, checking on. Traced: 0.25
    // truncates to 0 (Off) and 1.5 to 1 (Low). 7.5 truncates to 7, which is nearer 5 than 10, so
    // Mid. 12 snaps to 10 (High). The blank line after the header stays as an empty string.
    const std::vector<std::string> expected = {
        "Zorlo Tarnel: each float into pin 3 \"Float\", the choice out of pin 4 \"List\"",
        "list: \"Off\"=0, \"Low\"=1, \"Mid\"=5, \"High\"=10",
        "settings: \"Rounding Mode\"=Truncate, \"Choose by \"=Value, \"Check For Valid Choice\"=1, \"Update\"=0",
        "",
        "float List item",
        "0.25 0 \"Off\"",
        "1.5 1 \"Low\"",
        "7.5 5 \"Mid\"",
        "12 10 \"High\"",
    };
    EXPECT_EQ(lines, expected);
}

INSTANTIATE_TEST_SUITE_P(Choose, ChooseFromStandardInput, ::testing::ValuesIn(kStandardInputs),
                         [](const auto& info) { return std::string(info.param.name); });

// 333 copies of "ab," make exactly 999 characters ending in a comma, and substr keeps all of them.
// By Index, 332 picks the 333rd item. Its value, counted up from 0 the way Off and Low get 0 and
// 1, is 332.
TEST(ChooseCommand, TakesTheLongestListTheModuleReads) {
    std::string list;
    while (list.size() < 997) list += "ab,";
    list = list.substr(0, 999);
    const auto result = run(&host::runChooseCommand, {FLOAT_TO_LIST_LIBRARY, "--list", list, "--no-header",
                                                      "--set", "Choose by =Index", "332"});
    ASSERT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(collapsedLines(result.out), std::vector<std::string>{"332 332 \"ab\""});
}

// The document for tools: the same choices, every float exact, an item nobody has as null.
TEST(ChooseCommand, WritesOneJsonDocumentForTools) {
    // "--" makes "-inf" a float and not an option. The second item of a=10,"q"=20 keeps its
    // quotes. With checking off, 20.5 truncates to 20 (the "q" item), while 1e30 and -inf give
    // value 0 and a null item. JSON has no infinity, so -inf is written as a string.
    const auto result = run(&host::runChooseCommand, {FLOAT_TO_LIST_LIBRARY, "--list", "a=10,\"q\"=20", "--json",
                                                      "--set", "Check For Valid Choice=off", "--", "20.5", "1e30", "-inf"});
    ASSERT_EQ(result.code, 0) << result.err;
    const std::string expectedChoices = R"("choices": [
    {
      "float": 20.5,
      "value": 20,
      "item": "\"q\""
    },
    {
      "float": 1e+30,
      "value": 0,
      "item": null
    },
    {
      "float": "-inf",
      "value": 0,
      "item": null
    }
  ]
}
)";
    // rfind at position 0 matches only when the output begins with this text.
    EXPECT_EQ(result.out.rfind("{\n  \"schemaVersion\": 1,\n  \"module\": \"Zorlo Tarnel\",", 0), 0u) << result.out;
    EXPECT_NE(result.out.find("\"listText\": \"a=10,\\\"q\\\"=20\""), std::string::npos) << result.out;
    EXPECT_NE(result.out.find(expectedChoices), std::string::npos) << result.out;
}

} // namespace
