// Lines and JSON of the validate report, for details that carry any text a module gave.
#include <gtest/gtest.h>

#include <vector>

#include "JsonReader.h"
#include "host/validate/ValidateReport.h"

namespace validatetest {
namespace {
using host::CheckResult;
using host::Verdict;

TEST(ValidateReport, LinesNameTheSeedOnlyWhereSomethingFailed) {
    EXPECT_EQ(host::resultLine({"a.b", Verdict::Pass, "9 pins", 1}, 7), "PASS     a.b");
    EXPECT_EQ(host::resultLine({"a.b", Verdict::Skip, "no audio pins", 1}, 7), "SKIP     a.b: no audio pins");
    EXPECT_EQ(host::resultLine({"a.b", Verdict::Fail, "pin 3", 1}, 7), "FAIL     a.b (seed 7): pin 3");
    EXPECT_EQ(host::resultLine({"a.b", Verdict::Crash, "signal 11", 1}, 7),
              "CRASH    a.b (seed 7): signal 11");
    EXPECT_EQ(host::resultLine({"a.b", Verdict::Timeout, "30 s", 1}, 7), "TIMEOUT  a.b (seed 7): 30 s");
}

TEST(ValidateReport, CountsCrashesAndTimeOutsAsFailures) {
    const std::vector<CheckResult> results = {{"a", Verdict::Pass, "", 0},
                                              {"b", Verdict::Crash, "", 0},
                                              {"c", Verdict::Timeout, "", 0},
                                              {"d", Verdict::Skip, "", 0},
                                              {"e", Verdict::Fail, "", 0}};
    const host::ResultCounts counts = host::countResults(results);
    EXPECT_EQ(host::countsLine(counts), "1 passed, 3 failed, 1 skipped");
    EXPECT_EQ(host::countsLine(host::countResults(std::vector<CheckResult>{results[0]})),
              "1 passed, 0 failed");
}

TEST(ValidateReport, JsonStaysWellFormedWhateverTheDetailsHold) {
    const std::string awkward = "quote \" backslash \\ tab \t bell \x07 caf\xc3\xa9 latin \xe9 cut \xe2\x82";
    const std::vector<CheckResult> results = {{"a.b", Verdict::Fail, awkward, 12},
                                              {"c.d", Verdict::Pass, "", 3}};
    const std::string document = host::jsonReport("lib\xe9.so", 42, results);
    std::string error;
    const std::optional<Json> read = readJson(document, &error);
    ASSERT_TRUE(read) << error << "\n" << document;
    const Json* checks = read->find("checks");
    ASSERT_TRUE(checks != nullptr && checks->items.size() == 2);
    const Json* detail = checks->items[0].find("detail");
    ASSERT_NE(detail, nullptr);
    // Valid UTF-8 comes through as it is; stray bytes are read as Latin-1.
    EXPECT_EQ(detail->text,
              "quote \" backslash \\ tab \t bell \x07 caf\xc3\xa9 latin \xc3\xa9 cut \xc3\xa2\xc2\x82");
    EXPECT_EQ(read->find("library")->text, "lib\xc3\xa9.so");
    EXPECT_EQ(read->find("failed")->number, 1.0);
    EXPECT_EQ(read->find("passed")->number, 1.0);
}

TEST(ValidateReport, AnEmptyRunIsStillADocument) { EXPECT_TRUE(readJson(host::jsonReport("x.so", 0, {}))); }

} // namespace
} // namespace validatetest
