// Lines and JSON of the validate report, for details that carry any text a module gave.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <vector>

#include "ValidateRun.h"
#include "host/validate/ValidateReport.h"

namespace validatetest {
namespace {
using host::CheckResult;
using host::Verdict;
using nlohmann::json;

// The verdict word is padded to nine characters ("PASS" plus five spaces, "TIMEOUT" plus two) so
// names line up; a pass shows neither detail nor seed, a skip shows its reason but no seed, and
// only FAIL, CRASH and TIMEOUT add "(seed 7)" so the failing run can be repeated.
TEST(ValidateReport, LinesNameTheSeedOnlyWhereSomethingFailed) {
    EXPECT_EQ(host::resultLine({"a.b", Verdict::Pass, "9 pins", 1}, 7), "PASS     a.b");
    EXPECT_EQ(host::resultLine({"a.b", Verdict::Skip, "no audio pins", 1}, 7), "SKIP     a.b: no audio pins");
    EXPECT_EQ(host::resultLine({"a.b", Verdict::Fail, "pin 3", 1}, 7), "FAIL     a.b (seed 7): pin 3");
    EXPECT_EQ(host::resultLine({"a.b", Verdict::Crash, "signal 11", 1}, 7),
              "CRASH    a.b (seed 7): signal 11");
    EXPECT_EQ(host::resultLine({"a.b", Verdict::Timeout, "30 s", 1}, 7), "TIMEOUT  a.b (seed 7): 30 s");
}

// The fifth field, the check that blocked this one, decides the wording: when it is set, the
// reason is prefixed with "could not run: ", and an empty one reads the same as a skip given none.
TEST(ValidateReport, LinesTellACheckThatCouldNotRunFromOneThatDoesNotApply) {
    EXPECT_EQ(host::resultLine({"a.b", Verdict::Skip, "needs x.y, which crashed", 0, "x.y"}, 7),
              "SKIP     a.b: could not run: needs x.y, which crashed");
    EXPECT_EQ(host::resultLine({"a.b", Verdict::Skip, "no audio pins", 0, ""}, 7), "SKIP     a.b: no audio pins");
}

// Each control byte and the byte that is not UTF-8 is written as a backslash-x hex escape, so the
// terminal prints the module's text rather than acting on it; the carriage return becomes \x0d.
TEST(ValidateReport, LinesPassNoControlCharacterToTheTerminal) {
    const std::string line = host::resultLine(
        {"a.b", Verdict::Crash, "killed; its last output: \x1b]0;owned\x07\x1b[2J\r\xff", 1}, 7);
    EXPECT_EQ(line, "CRASH    a.b (seed 7): killed; its last output: \\x1b]0;owned\\x07\\x1b[2J\\x0d\\xff");
}

// Crash and timeout join the single fail, giving 3 failed from five results.
TEST(ValidateReport, CountsCrashesAndTimeOutsAsFailures) {
    const std::vector<CheckResult> results = {{"a", Verdict::Pass, "", 0},
                                              {"b", Verdict::Crash, "", 0},
                                              {"c", Verdict::Timeout, "", 0},
                                              {"d", Verdict::Skip, "", 0},
                                              {"e", Verdict::Fail, "", 0}};
    const host::ResultCounts counts = host::countResults(results);
    EXPECT_EQ(host::countsLine(counts), "1 passed, 3 failed, 1 skipped");
    // With no skips at all, the skipped part of the line is left out.
    EXPECT_EQ(host::countsLine(host::countResults(std::vector<CheckResult>{results[0]})),
              "1 passed, 0 failed");
}

// The bell survives only because jsonReport escapes it: parseJson refuses raw control characters.
// The cut-off sequence's two bytes are each taken as a Latin-1 character, \xe2 becoming \xc3\xa2
// and \x82 becoming \xc2\x82.
TEST(ValidateReport, JsonStaysWellFormedWhateverTheDetailsHold) {
    const std::string awkward = "quote \" backslash \\ tab \t bell \x07 caf\xc3\xa9 latin \xe9 cut \xe2\x82";
    const std::vector<CheckResult> results = {{"a.b", Verdict::Fail, awkward, 12},
                                              {"c.d", Verdict::Pass, "", 3}};
    const std::string document = host::jsonReport("lib\xe9.so", 42, results);
    std::string error;
    const std::optional<json> read = parseJson(document, &error);
    ASSERT_TRUE(read) << error << "\n" << document;
    const json& checks = read->at("checks");
    ASSERT_TRUE(checks.is_array() && checks.size() == 2);
    // Valid UTF-8 comes through as it is; stray bytes are read as Latin-1.
    EXPECT_EQ(checks[0].at("detail"),
              "quote \" backslash \\ tab \t bell \x07 caf\xc3\xa9 latin \xc3\xa9 cut \xc3\xa2\xc2\x82");
    // The library path gets the same Latin-1 reading as the details.
    EXPECT_EQ(read->at("library"), "lib\xc3\xa9.so");
    EXPECT_EQ(read->at("failed"), 1);
    EXPECT_EQ(read->at("passed"), 1);
}

// Of the two skips, only the one with a blocker adds to couldNotRun, so skipped is 2 and
// couldNotRun 1; the run's seed is repeated in every check object.
TEST(ValidateReport, JsonCarriesTheSchemaVersionAndWhatEachCheckTook) {
    const std::vector<CheckResult> results = {{"a.b", Verdict::Pass, "", 12.345},
                                              {"c.d", Verdict::Crash, "signal 11", 3.5},
                                              {"e.f", Verdict::Skip, "needs c.d, which crashed", 0, "c.d"},
                                              {"g.h", Verdict::Skip, "no audio pins", 0}};
    const std::optional<json> read = parseJson(host::jsonReport("x.so", 42, results));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->at("schemaVersion"), 1);
    EXPECT_EQ(read->at("skipped"), 2);
    EXPECT_EQ(read->at("couldNotRun"), 1);
    const json& checks = read->at("checks");
    ASSERT_EQ(checks.size(), results.size());
    EXPECT_DOUBLE_EQ(checks[0].at("milliseconds").get<double>(), 12.345);
    EXPECT_DOUBLE_EQ(checks[1].at("milliseconds").get<double>(), 3.5);
    for (const json& check : checks) EXPECT_EQ(check.at("seed"), 42);
    // An empty or absent blocker is written as JSON null, not as an empty string.
    EXPECT_TRUE(checks[0].at("blockedBy").is_null());
    EXPECT_EQ(checks[2].at("blockedBy"), "c.d");
    EXPECT_TRUE(checks[3].at("blockedBy").is_null());
}

// What a check process sends its parent is the line --json writes for the check, read back.
TEST(ValidateReport, AResultComesBackFromItsJsonLine) {
    const std::vector<CheckResult> results = {
        {"a.b", Verdict::Pass, "", 12.345},
        {"c.d", Verdict::Fail, "quote \" backslash \\ bell \x07 esc \x1b[2J caf\xc3\xa9 csi \xc2\x9b \xe2\x82\xac", 3.5},
        {"e.f", Verdict::Skip, "needs c.d, which crashed", 0, "c.d"},
        {"g.h", Verdict::Timeout, "no result within 30 s", 30000.25},
        {"i.j", Verdict::Crash, "killed by signal 11 (Segmentation fault); its last output: x", 1.0}};
    // The line must hold no line feed, so a reader that splits its input at line feeds gets each
    // result whole.
    for (const CheckResult& result : results) {
        const std::string line = host::checkJson(result, 42);
        EXPECT_EQ(line.find('\n'), std::string::npos) << line;
        const std::optional<CheckResult> read = host::readCheckJson(line);
        ASSERT_TRUE(read) << line;
        EXPECT_EQ(read->name, result.name);
        EXPECT_EQ(read->verdict, result.verdict);
        EXPECT_EQ(read->detail, result.detail);
        EXPECT_EQ(read->blockedBy, result.blockedBy);
        // Milliseconds are compared within half a thousandth, not exactly.
        EXPECT_NEAR(read->milliseconds, result.milliseconds, 0.0005);
    }
    // A byte that is not UTF-8 comes back as the Latin-1 character it is read as in JSON.
    EXPECT_EQ(host::readCheckJson(host::checkJson({"a.b", Verdict::Fail, "caf\xe9", 0}, 1))->detail, "caf\xc3\xa9");
    // Plain text and a verdict outside the known words both give nothing.
    EXPECT_FALSE(host::readCheckJson("PASS a.b"));
    EXPECT_FALSE(host::readCheckJson("{\"name\": \"a.b\", \"verdict\": \"MAYBE\"}"));
}

TEST(ValidateReport, CountsLineSaysHowManyCouldNotRun) {
    const std::vector<CheckResult> results = {{"a", Verdict::Skip, "no plugs", 0},
                                              {"b", Verdict::Skip, "needs a, which timed out", 0, "a"}};
    // The count of checks with a blocker is added in brackets only when it is above zero.
    EXPECT_EQ(host::countsLine(host::countResults(results)), "0 passed, 0 failed, 2 skipped (1 could not run)");
}

// No results still gives a parsable document for both the report and the check list.
TEST(ValidateReport, AnEmptyRunIsStillADocument) {
    EXPECT_TRUE(parseJson(host::jsonReport("x.so", 0, {})));
    EXPECT_TRUE(parseJson(host::jsonCheckList({})));
}

} // namespace
} // namespace validatetest
