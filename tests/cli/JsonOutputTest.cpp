// Every JSON document modhost writes, from the program itself (where standard output is not the
// stream for people), parsed by a JSON parser: fed a module whose texts carry escape sequences,
// DEL, bell and a byte that is not UTF-8, and list items with DEL and C1 characters. And the
// same texts in the lines for people, which carry them escaped.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <ostream>
#include <string>
#include <type_traits>
#include <vector>

#include "CliTestSupport.h"
#include "ProgramRun.h"
#include "host/base/JsonWriter.h"
#include "host/loader/Platform.h"
#include "host/modhost/CommandIo.h"
#include "host/modhost/ExitCode.h"

namespace {
using nlohmann::json;

// The two kinds of output apart, by type: a person's text is made only where it is made safe,
// and a document is written only into a document stream.
static_assert(!std::is_constructible_v<host::TextOut, std::ostream&>);
static_assert(!std::is_constructible_v<host::JsonWriter, host::TextOut>);
static_assert(!std::is_convertible_v<host::TextOut, host::DocumentOut>);
static_assert(!std::is_convertible_v<host::DocumentOut, host::TextOut>);

// "a" + DEL and "b" + U+009B (CSI, as two UTF-8 bytes); a second DEL inside the list text.
const std::string kItems = "a\x7f=1,b\xC2\x9B=2,\x7f";

// A library copied under a name with DEL and a C1 character, for the documents that name the file.
const std::string kOddName = std::string("odd \x7f\xC2\x9B") + std::string(host::kLibrarySuffix);

struct JsonOutput {
    const char* label;
    std::vector<std::string> arguments; // "$ODD": the second argument's library, copied as kOddName
    int code;
    void (*verify)(const json&);
};

bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

const JsonOutput kJsonOutputs[] = {
#ifdef FIXTURE_CHATTY_TEXTS_LIBRARY
    {"InfoOfChattyTexts", {"info", FIXTURE_CHATTY_TEXTS_LIBRARY, "--json", "$ODD"}, host::kExitOk,
     [](const json& document) {
         EXPECT_TRUE(endsWith(document.at("file"), kOddName)) << document.at("file");
         EXPECT_EQ(document.at("displayName"), "Chatty \x1b[31mRed\x1b[0m\a Gain\r\nSecond\tLine");
         // The byte that is not UTF-8 is read as Latin-1: U+00FF.
         EXPECT_EQ(document.at("aboutText"), "Halves its input.\x01\x7f Bell:\a, tab:\t, bad byte:\xC3\xBF.");
     }},
    {"RenderOfChattyTexts",
     {"render", FIXTURE_CHATTY_TEXTS_LIBRARY, "--seconds", "0.001", "--rows", "2", "--json"}, host::kExitOk,
     [](const json& document) {
         EXPECT_EQ(document.at("module"), "Chatty \x1b[31mRed\x1b[0m\a Gain\r\nSecond\tLine");
         EXPECT_EQ(document.at("samples"), 44);
     }},
    {"ValidateOfChattyTexts",
     {"validate", FIXTURE_CHATTY_TEXTS_LIBRARY, "--only", "^exports\\.", "--seed", "3", "--json", "$ODD"},
     host::kExitOk,
     [](const json& document) {
         EXPECT_TRUE(endsWith(document.at("library"), kOddName)) << document.at("library");
         EXPECT_FALSE(document.at("checks").empty());
     }},
#endif
    {"InfoOfFloatToList", {"info", FLOAT_TO_LIST_LIBRARY, "--json"}, host::kExitOk,
     [](const json& document) { EXPECT_EQ(document.at("pins").size(), 9u); }},
    {"ChooseWithDelAndC1Items", {"choose", FLOAT_TO_LIST_LIBRARY, "--list", kItems, "--json", "0", "1", "2"},
     host::kExitOk,
     [](const json& document) {
         EXPECT_EQ(document.at("listText"), kItems);
         const json& choices = document.at("choices");
         ASSERT_EQ(choices.size(), 3u);
         EXPECT_EQ(choices[1].at("item"), "a\x7f");
         EXPECT_EQ(choices[2].at("item"), "b\xC2\x9B");
         EXPECT_EQ(document.at("items").at(2).at("text"), "\x7f");
     }},
    {"RenderWithDelAndC1Items",
     {"render", FLOAT_TO_LIST_LIBRARY, "--list", kItems, "--seconds", "0.01", "--rows", "2", "--json"}, host::kExitOk,
     [](const json& document) {
         EXPECT_EQ(document.at("mode"), "control");
         EXPECT_EQ(document.at("samples"), 441);
     }},
    {"ValidateOfFloatToList", {"validate", FLOAT_TO_LIST_LIBRARY, "--only", "^exports\\.", "--seed", "1", "--json", "$ODD"},
     host::kExitOk,
     [](const json& document) {
         EXPECT_TRUE(endsWith(document.at("library"), kOddName)) << document.at("library");
         EXPECT_FALSE(document.at("checks").empty());
     }},
    {"ValidateList", {"validate", "--list", "--json"}, host::kExitOk,
     [](const json& document) { EXPECT_FALSE(document.at("checks").empty()); }},
};

// Raw control bytes in the text for people: C0 but line feed, DEL, and C1 as UTF-8.
std::string firstRawControl(const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const bool c1 = byte == 0xC2 && i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xE0) == 0x80;
        if ((byte < 0x20 && byte != '\n') || byte == 0x7F || c1) return text.substr(i < 40 ? 0 : i - 40, 80);
    }
    return "";
}

class JsonOutputs : public ::testing::TestWithParam<JsonOutput> {};

TEST_P(JsonOutputs, ParseAndCarryEveryTextByteForByte) {
    const JsonOutput& c = GetParam();
    const clitest::ScratchFolder scratch;
    std::vector<std::string> arguments;
    for (const std::string& argument : c.arguments) {
        if (argument != "$ODD") {
            arguments.push_back(argument);
            continue;
        }
        std::filesystem::copy_file(clitest::pathFromUtf8(c.arguments[1]), clitest::pathFromUtf8(scratch.path(kOddName)));
        arguments[1] = scratch.path(kOddName);
    }
    const clitest::ProgramRun run = clitest::runModhost(arguments);
    ASSERT_EQ(run.exit.status, c.code) << run.err;
    json document;
    try {
        document = json::parse(run.out);
    } catch (const json::parse_error& error) {
        FAIL() << error.what() << "\n" << run.out;
    }
    ASSERT_TRUE(document.is_object()) << run.out;
    c.verify(document);
    // Printable text only: every control character escaped.
    for (const char c : run.out) {
        const auto byte = static_cast<unsigned char>(c);
        ASSERT_TRUE(byte >= 0x20 || c == '\n') << "raw control byte " << int(byte) << " in\n" << run.out;
        ASSERT_NE(byte, 0x7F) << run.out;
    }
    EXPECT_EQ(run.out.find("\xC2\x9B"), std::string::npos) << "a raw C1 character";
}

INSTANTIATE_TEST_SUITE_P(Program, JsonOutputs, ::testing::ValuesIn(kJsonOutputs),
                         [](const auto& info) { return std::string(info.param.label); });

struct TextOutput {
    const char* label;
    std::vector<std::string> arguments;
    const char* holds; // an escaped text that shows the module's or the user's text arrived
};

const TextOutput kTextOutputs[] = {
#ifdef FIXTURE_CHATTY_TEXTS_LIBRARY
    {"InfoOfChattyTexts", {"info", FIXTURE_CHATTY_TEXTS_LIBRARY}, "Chatty \\x1b[31mRed"},
    {"RenderOfChattyTexts", {"render", FIXTURE_CHATTY_TEXTS_LIBRARY, "--seconds", "0.001", "--rows", "2"},
     "Gain\\x0d\\x0aSecond\\x09Line"},
    {"ValidateOfChattyTexts", {"validate", FIXTURE_CHATTY_TEXTS_LIBRARY, "--only", "^exports\\.", "--seed", "3"}, "PASS"},
#endif
    {"ChooseWithDelAndC1Items", {"choose", FLOAT_TO_LIST_LIBRARY, "--list", kItems, "0", "1", "2"}, "\"b\\xc2\\x9b\""},
    {"InfoOfFloatToList", {"info", FLOAT_TO_LIST_LIBRARY}, "\"Round Up\"=2"},
    // "$T/": the scratch folder. A line break in a title stays inside its line.
    {"PlotWithATitleOfTwoLines", {"plot", RESCALER_LIBRARY, "--points", "5", "--title", "a\nb", "--out", "$T/p.svg"},
     "wrote a\\x0ab (5 points) to '"},
};

class TextOutputs : public ::testing::TestWithParam<TextOutput> {};

TEST_P(TextOutputs, CarryEveryTextEscaped) {
    const clitest::ScratchFolder scratch;
    std::vector<std::string> arguments = GetParam().arguments;
    for (std::string& argument : arguments) {
        if (argument.starts_with("$T/")) argument = scratch.path(argument.substr(3));
    }
    const clitest::ProgramRun run = clitest::runModhost(arguments);
    ASSERT_EQ(run.exit.status, host::kExitOk) << run.err;
    EXPECT_NE(run.out.find(GetParam().holds), std::string::npos) << run.out;
    EXPECT_EQ(firstRawControl(run.out), "");
}

INSTANTIATE_TEST_SUITE_P(Program, TextOutputs, ::testing::ValuesIn(kTextOutputs),
                         [](const auto& info) { return std::string(info.param.label); });

} // namespace
