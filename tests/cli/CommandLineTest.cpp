// The argument parser every subcommand shares.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "CliTestSupport.h"
#include "host/modhost/CommandLine.h"
#include "host/modhost/Program.h"

namespace {

using host::CommandSyntax;
using host::ParsedArguments;
using host::UsageError;

// The fields as the tests use them: name, usage line, summary and the options, where the fourth
// field true marks --set repeatable. Then come the positional's name, at least 1 and at most 3
// positionals, and the details that end the help.
const CommandSyntax kSyntax{
    "try",
    "try THING [--out FILE] [--set X]... [--flag] [NUMBER...]",
    "A subcommand for the tests.",
    {
        {"--out", "FILE", "where to"},
        {"--set", "X", "a setting", true},
        {"--flag", "", "a switch"},
    },
    "THING",
    1,
    3,
    "Details.\n",
};

ParsedArguments parse(const std::vector<std::string>& arguments) { return host::parseArguments(kSyntax, arguments); }

TEST(CommandLine, SeparatesOptionsFromPositionalsInAnyOrder) {
    // --set=x=1 splits at the first '=', so its value is x=1. -2.5 reads as a number, so it is
    // positional rather than an option. Options and positionals mix in any order.
    const ParsedArguments parsed = parse({"--out", "a.wav", "thing", "--set=x=1", "--flag", "-2.5", "--set", "y"});
    EXPECT_EQ(parsed.positionals(), (std::vector<std::string>{"thing", "-2.5"}));
    EXPECT_EQ(parsed.value("--out"), "a.wav");
    EXPECT_EQ(parsed.values("--set"), (std::vector<std::string>{"x=1", "y"}));
    EXPECT_TRUE(parsed.has("--flag"));
    EXPECT_FALSE(parsed.helpRequested());
}

TEST(CommandLine, NegativeNumbersAndAnythingAfterDoubleDashArePositional) {
    // After "--" nothing is an option, so --flag becomes the third positional and the switch stays
    // unset.
    const ParsedArguments parsed = parse({"thing", "-.5", "--", "--flag"});
    EXPECT_EQ(parsed.positionals(), (std::vector<std::string>{"thing", "-.5", "--flag"}));
    EXPECT_FALSE(parsed.has("--flag"));
}

// Help is checked before other mistakes: -h wins even after the unknown --bogus. After "--", the
// arguments --help, a, b and c are four positionals, one over the maximum of 3, so that parse
// throws.
TEST(CommandLine, HelpWinsOverEveryOtherMistake) {
    EXPECT_TRUE(parse({"--bogus", "-h"}).helpRequested());
    EXPECT_TRUE(parse({"--help"}).helpRequested());
    // After "--" it is an argument like any other.
    EXPECT_THROW(parse({"--", "--help", "a", "b", "c"}), UsageError);
}

struct Refusal {
    std::vector<std::string> arguments;
    const char* fragment;
};

class CommandLineRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(CommandLineRefusal, NamesTheMistake) {
    try {
        parse(GetParam().arguments);
        // FAIL() returns from the test, so reaching it means parse accepted arguments it should
        // have refused.
        FAIL() << "accepted";
    } catch (const UsageError& error) {
        EXPECT_NE(std::string(error.what()).find(GetParam().fragment), std::string::npos) << error.what();
    }
}

// A close misspelling like --ot gets a suggestion, while --zzzzzz gets the hint to run help. With
// "t", "1", "2", "3" the fourth positional is one too many, and the message quotes it.
INSTANTIATE_TEST_SUITE_P(
    Mistakes, CommandLineRefusal,
    ::testing::Values(Refusal{{}, "try needs a THING"},
                      Refusal{{"t", "--ot", "x"}, "did you mean '--out'?"},
                      Refusal{{"t", "--zzzzzz"}, "try has no option '--zzzzzz'; run 'modhost try --help'"},
                      Refusal{{"t", "--out"}, "option '--out' needs a value; write --out FILE"},
                      Refusal{{"t", "--flag=1"}, "option '--flag' takes no value"},
                      Refusal{{"t", "--out", "a", "--out", "b"}, "option '--out' is given twice"},
                      Refusal{{"t", "1", "2", "3"}, "try does not know what to do with '3'"}));

TEST(CommandLine, HelpListsEveryOptionWithItsValueAndTheDetails) {
    const std::string help = host::helpText(kSyntax);
    EXPECT_EQ(help.rfind("usage: modhost try THING", 0), 0u);
    // The repeatable option is marked "(repeatable)", and --help is listed although kSyntax does
    // not declare it.
    for (const char* line : {"--out FILE", "--set X", "a setting (repeatable)", "--flag", "--help", "Details."}) {
        EXPECT_NE(help.find(line), std::string::npos) << line;
    }
}

// Every way of asking modhost for help answers on standard output and succeeds.
struct HelpCase {
    const char* name;
    std::vector<std::string> arguments;
    const char* starts;
};

// The Version case expects exactly the version string that the test hands to runModhost, then a
// line break.
const HelpCase kHelpCases[] = {
    {"Help", {"help"}, "modhost: loads module libraries"},
    {"DashDashHelp", {"--help"}, "modhost: loads module libraries"},
    {"DashH", {"-h"}, "modhost: loads module libraries"},
    {"HelpForASubcommand", {"help", "render"}, "usage: modhost render LIBRARY"},
    {"SubcommandHelp", {"render", "--help"}, "usage: modhost render LIBRARY"},
    {"HelpForHelp", {"help", "help"}, "usage: modhost help [SUBCOMMAND]"},
    {"Version", {"--version"}, "modhost test\n"},
};

class HelpAnswers : public ::testing::TestWithParam<HelpCase> {};

TEST_P(HelpAnswers, OnStandardOutput) {
    const clitest::CommandResult result = clitest::run(
        [](std::span<const std::string> arguments, const host::CommandIo& io) {
            return host::runModhost(arguments, io, "test");
        },
        GetParam().arguments);
    EXPECT_EQ(result.code, 0) << result.err;
    // Every help answer leaves the error stream empty.
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out.rfind(GetParam().starts, 0), 0u) << result.out;
}

INSTANTIATE_TEST_SUITE_P(Modhost, HelpAnswers, ::testing::ValuesIn(kHelpCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
