// The validate command itself: its listing, filter, text and JSON output, seeds, exit
// statuses, and how a crashing or hanging check is reported while the run goes on.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <streambuf>
#include <string>

#include "ValidateRun.h"
#include "host/base/Platform.h"
#include "host/base/FilePath.h"
#include "host/loader/Platform.h"
#include "host/modhost/ValidateCommand.h"
#include "host/validate/CheckList.h"
#include "host/validate/CheckRunner.h"
#include "host/validate/ChildProcess.h"

namespace validatetest {
namespace {
using nlohmann::json;

// The exit status the usage cases expect when validate refuses its command line. It differs from
// the status 1 that a run ending in failed or unrunnable checks gives.
constexpr int kUsageError = 2;
// The exit status the in-process crash cases expect when the module faults inside validate's own
// process. It differs from the status 1 of a run whose checks crash in child processes.
constexpr int kModuleCrashed = 3;
// Far below what a run takes that waits out the time-out once per dependent check.
constexpr double kQuickRunSeconds = 20;

// Returns the index of the first output line that begins with start, or -1 when no line does.
// rfind(start, 0) can only match at position 0, so it works as a prefix test. Callers compare
// these indexes to prove order, and a missing line's -1 fails any EXPECT_GT against a found one.
// Example: with lines {"seed 1", "PASS     a"} and start "PASS", the result is 1.
int lineOf(const ValidateRun& run, const std::string& start) {
    for (std::size_t i = 0; i < run.lines.size(); ++i) {
        if (run.lines[i].rfind(start, 0) == 0) return static_cast<int>(i);
    }
    return -1;
}

// Each check must appear on a line that begins with its name and a blank. That line must also hold
// a blank, the level, two blanks and the description, such as " 2  description".
TEST(ValidateCommand, ListsEveryCheckWithItsLevelAndDescription) {
    const ValidateRun run = runValidate({"--list"});
    EXPECT_EQ(run.exitStatus, 0);
    for (const host::CheckDefinition& check : host::allChecks()) {
        // The blank after the name stops a name that is a prefix of a longer one from finding the
        // longer name's line.
        const int line = lineOf(run, std::string(check.name) + " ");
        ASSERT_GE(line, 0) << check.name << " is not listed:\n" << run.output;
        // Appended rather than concatenated: GCC 12 warns falsely on the concatenation for 32-bit Windows.
        std::string levelAndDescription(" ");
        // Builds the expected fragment piece by piece. For level 3 it reads " 3  " followed by the
        // description.
        levelAndDescription.append(std::to_string(check.level)).append("  ").append(check.description);
        EXPECT_NE(run.lines[static_cast<std::size_t>(line)].find(levelAndDescription), std::string::npos)
            << run.lines[static_cast<std::size_t>(line)];
    }
    // Nothing listed twice and nothing that is not a check.
    const std::regex listing("[a-z]+\\.[a-z0-9.-]+ +\\S.*");
    // Counts the lines shaped like a listing entry: a lowercase group, a dot, the rest of the
    // name, blanks, then text. Equality with the number of checks means no check appears twice and
    // no extra entry-like line is printed.
    const auto listed = std::count_if(run.lines.begin(), run.lines.end(),
                                      [&](const std::string& line) { return std::regex_match(line, listing); });
    EXPECT_EQ(static_cast<std::size_t>(listed), host::allChecks().size()) << run.output;
}

// A conforming library's plain run has the seed on the first line. Then comes exactly one line per
// check, in allChecks order. The counts line follows at index checks + 1.
TEST(ValidateCommand, PrintsOneLinePerCheckBetweenTheSeedAndTheCounts) {
    const ValidateRun run = runValidate({RESCALER_LIBRARY, "--seed", "99"});
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    const std::size_t checks = host::allChecks().size();
    // Guarantees enough lines before lines[i + 1] and lines[checks + 1] are indexed below.
    ASSERT_GE(run.lines.size(), checks + 2) << run.output;
    EXPECT_NE(run.lines.front().find("seed 99"), std::string::npos) << run.lines.front();
    for (std::size_t i = 0; i < checks; ++i) {
        const std::string& line = run.lines[i + 1];
        // Each check line is PASS or SKIP, then the padded name, then an optional ": reason". FAIL
        // or any other verdict does not match.
        EXPECT_TRUE(std::regex_match(
            line, std::regex("(PASS|SKIP) +" + std::string(host::allChecks()[i].name) + "(: .+)?")))
            << line;
    }
    // Group 1 holds the passed count. Group 2 is the whole optional ", N skipped" part, and group
    // 3 is the skipped number inside it.
    std::smatch counts;
    const std::string& last = run.lines[checks + 1];
    ASSERT_TRUE(std::regex_match(last, counts, std::regex("([0-9]+) passed, 0 failed(, ([0-9]+) skipped)?")))
        << last;
    // When no check was skipped the optional group does not match and skipped counts as 0. For
    // example, "30 passed, 0 failed" with 30 checks gives 30 + 0.
    const int skipped = counts[3].matched ? std::stoi(counts[3]) : 0;
    // Passed plus skipped must equal the number of checks, so every check is accounted for in the
    // summary.
    EXPECT_EQ(std::stoi(counts[1]) + skipped, static_cast<int>(checks));
}

// --only keeps names that start with "processing." or contain "pins.records". The expected count
// is worked out by hand from allChecks with the same rule, treating the second alternative as one
// exact name.
TEST(ValidateCommand, OnlyRunsTheChecksItsExpressionFinds) {
    const std::optional<Report> report = readReport(
        runValidate({RESCALER_LIBRARY, "--json", "--seed", "5", "--only", "^processing\\.|pins\\.records"})
            .output);
    ASSERT_TRUE(report);
    std::size_t expected = 0;
    for (const host::CheckDefinition& check : host::allChecks()) {
        const std::string name = check.name;
        // The hand-written filter that mirrors the --only pattern above. It assumes no other check
        // name contains "pins.records".
        if (name.rfind("processing.", 0) == 0 || name == "pins.records") ++expected;
    }
    ASSERT_EQ(report->checks.size(), expected);
    for (const ReportedCheck& check : report->checks) {
        EXPECT_TRUE(check.name.rfind("processing.", 0) == 0 || check.name == "pins.records") << check.name;
    }
}

// --skip works on what --only left. "records" drops pins.records, and "guard" drops the processing
// checks whose names contain it. Only non-guard processing checks should remain.
TEST(ValidateCommand, SkipLeavesOutTheChecksItsExpressionFindsAfterOnly) {
    const std::optional<Report> report = readReport(
        runValidate({RESCALER_LIBRARY, "--json", "--seed", "5", "--only", "^processing\\.|pins\\.records", "--skip",
                     "guard|records"})
            .output);
    ASSERT_TRUE(report);
    std::size_t expected = 0;
    for (const host::CheckDefinition& check : host::allChecks()) {
        const std::string name = check.name;
        // The hand count keeps processing names without "guard". Skipping "records" only matters
        // here for pins.records, which this filter already leaves out.
        if (name.rfind("processing.", 0) == 0 && name.find("guard") == std::string::npos) ++expected;
    }
    ASSERT_EQ(report->checks.size(), expected);
    for (const ReportedCheck& check : report->checks) {
        EXPECT_EQ(check.name.rfind("processing.", 0), 0u) << check.name;
        EXPECT_EQ(check.name.find("guard"), std::string::npos) << check.name;
    }
}

// What each level runs, with --only and --skip choosing within it: read off the JSON report of a
// library that does not load, where every selected check is listed as could not run.
struct LevelCase {
    // Arguments appended to a fixed command line that names a library that does not exist.
    std::vector<std::string> arguments;
    // The highest level whose checks the run must select.
    int level;
    const char* only; // the names --only and --skip leave, as a pattern; empty: all
};

// Each case lists what it passes and what must come out. The last case reproduces --only followed
// by --skip in a single pattern, using the (?!guard) lookahead that std::regex's ECMAScript
// grammar supports. cost checks need --level 4, as a usage case below says, so at level 2 the
// level filter already removes them. That is why the expected pattern can leave cost out.
const LevelCase kLevelCases[] = {
    {{"--level", "1"}, 1, ""},
    {{"--level", "2"}, 2, ""},
    {{"--level", "3"}, 3, ""},
    {{"--level", "4"}, 4, ""},
    {{}, host::kDefaultLevel, ""},
    {{"--level", "2", "--only", "^(pins|processing|cost)\\.", "--skip", "guard"}, 2,
     "^(pins\\.|processing\\.(?!guard))"},
};

// Uses a library that does not load. Every selected check is then reported as could not run, and
// the report becomes the exact list of what the options selected, whatever the checks would have
// found.
TEST(ValidateCommand, RunsTheChecksOfTheLevelAndBelowAndOnlyAndSkipChooseAmongThem) {
    // With the default equal to the highest level, the case with no options expects every check.
    EXPECT_EQ(host::kDefaultLevel, host::kHighestLevel) << "a run without --level runs every check";
    for (const LevelCase& one : kLevelCases) {
        std::vector<std::string> arguments = {"no-such-library.bin", "--json", "--seed", "1"};
        arguments.insert(arguments.end(), one.arguments.begin(), one.arguments.end());
        const std::optional<Report> report = readReport(runValidate(arguments).output);
        ASSERT_TRUE(report) << testing::PrintToString(arguments);
        std::vector<std::string> expected;
        for (const host::CheckDefinition& check : host::allChecks()) {
            // regex_search matches anywhere in the name. An empty pattern matches every name, so
            // an empty "only" field selects all checks at or below the level.
            if (check.level <= one.level && std::regex_search(check.name, std::regex(one.only))) {
                expected.emplace_back(check.name);
            }
        }
        std::vector<std::string> ran;
        for (const ReportedCheck& check : report->checks) ran.push_back(check.name);
        // Comparing whole vectors checks the order as well as the members, so the report must list
        // checks in allChecks order.
        EXPECT_EQ(ran, expected) << testing::PrintToString(arguments);
    }
}

// One command line that must be refused, with a fragment that has to appear in the single line of
// output.
struct UsageCase {
    const char* label;
    std::vector<std::string> arguments;
    const char* saying;
};

// "a.so" does not exist. A refusal with status 2 rather than 1 shows the command line is rejected
// before any loading is tried. Level and timeout ranges are checked at both ends, and --timeout is
// refused with --in-process.
const UsageCase kUsageCases[] = {
    {"NoLibrary", {}, "validate needs a LIBRARY"},
    {"TwoLibraries", {"a.so", "b.so"}, "does not know what to do with 'b.so'"},
    {"UnknownOption", {"a.so", "--fast"}, "validate has no option '--fast'"},
    {"SeedNotANumber", {"a.so", "--seed", "x1"}, "the seed 'x1'"},
    {"SeedMissing", {"a.so", "--seed"}, "'--seed' needs a value"},
    {"BadExpression", {"a.so", "--only", "(["}, "is not a regular expression"},
    {"NothingMatches", {"a.so", "--only", "no-such-check"}, "no check matches"},
    {"BadSkipExpression", {"a.so", "--skip", "(["}, "is not a regular expression; give --skip a pattern"},
    {"SkipLeavesNothing", {"a.so", "--only", "^pins\\.", "--skip", "pins"}, "--skip 'pins' leaves no check to run"},
    {"LevelZero", {"a.so", "--level", "0"}, "--level \"0\" is not a whole number from 1 to 4; write it like --level 2"},
    {"LevelPastTheHighest", {"a.so", "--level", "5"}, "--level \"5\" is not a whole number from 1 to 4"},
    {"OnlyFindsChecksAboveTheLevel", {"a.so", "--level", "1", "--only", "^cost\\."},
     "--only '^cost\\.' finds only checks above level 1; give --level 4 or more to run them"},
    {"ZeroTimeout", {"a.so", "--timeout", "0"}, "--timeout \"0\" is not a whole number from 1 to 86400; write it like --timeout 60"},
    {"TimeoutInProcess", {"a.so", "--in-process", "--timeout", "5"}, "--timeout limits checks run in child processes"},
    {"RepeatZero", {"a.so", "--repeat", "0"}, "--repeat \"0\" is not a whole number from 1"},
    {"RepeatAndDuration", {"a.so", "--repeat", "2", "--duration", "5"}, "give one"},
    {"JunitNowhere", {"a.so", "--junit"}, "'--junit' needs a value"},
    {"JunitAndJsonBothToStandardOutput", {RESCALER_LIBRARY, "--json", "--junit", "-"},
     "--json and --junit - would both write to standard output; give --junit a file name"},
};

class ValidateUsage : public testing::TestWithParam<UsageCase> {};

// A refusal is exactly one line that begins with "modhost: " and exits with the usage status. It
// is not a report and not a list of checks.
TEST_P(ValidateUsage, RefusesTheCommandLineWithOneSentence) {
    const ValidateRun run = runValidate(GetParam().arguments);
    EXPECT_EQ(run.exitStatus, kUsageError);
    ASSERT_EQ(run.lines.size(), 1u) << run.output;
    EXPECT_EQ(run.lines[0].rfind("modhost: ", 0), 0u) << run.output;
    EXPECT_NE(run.output.find(GetParam().saying), std::string::npos) << run.output;
}

// --help exits 0 and prints the usage line. The option that child processes receive must not
// appear in it.
TEST(ValidateCommand, AnswersHelpLikeEverySubcommand) {
    const ValidateRun run = runValidate({"--help"});
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_NE(run.output.find("usage: modhost validate LIBRARY"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("--run-checks"), std::string::npos) << "the child's option is not for users";
}

// Each label becomes the test name's suffix. gtest accepts only letters, digits and underscores
// there, so labels are written as CamelCase words.
INSTANTIATE_TEST_SUITE_P(CommandLines, ValidateUsage, testing::ValuesIn(kUsageCases),
                         [](const testing::TestParamInfo<UsageCase>& info) {
                             return std::string(info.param.label);
                         });

// The first check fails with a message saying the file is missing. failed being exactly 1 shows
// every later check was skipped rather than failed, and nothing passed.
TEST(ValidateCommand, AMissingFileFailsTheFirstCheckAndSkipsTheRest) {
    const std::optional<Report> report =
        readReport(runValidate({"no-such-library.bin", "--json", "--seed", "1"}).output);
    ASSERT_TRUE(report);
    ASSERT_FALSE(report->checks.empty());
    EXPECT_EQ(report->checks.front().verdict, "FAIL");
    EXPECT_NE(report->checks.front().detail.find("no such file"), std::string::npos)
        << report->checks.front().detail;
    EXPECT_EQ(report->failed, 1);
    EXPECT_EQ(report->passed, 0);
}

// A crash in a check ends that check only. Verdicts are padded to nine columns ("CRASH" plus four
// blanks, "PASS" plus five). The crash line names the seed, and a later check's PASS line must
// come after it. The status is 1, not the in-process crash status, because the crash happened in a
// check's own process.
TEST(ValidateCommand, ACrashNamesTheCheckAndSeedAndTheLaterChecksStillRun) {
    const ValidateRun run = runValidate({FIXTURE_BAD_PLUG_CRASH_LIBRARY, "--seed", "777"});
    EXPECT_EQ(run.exitStatus, 1);
    const int crash = lineOf(run, "CRASH    events.bad-plug-index (seed 777): ");
    ASSERT_GE(crash, 0) << run.output;
    const int later = lineOf(run, "PASS     events.unknown-types");
    EXPECT_GT(later, crash) << run.output;
    EXPECT_TRUE(std::regex_match(run.lines.back(), std::regex("[0-9]+ passed, 1 failed, [0-9]+ skipped")))
        << run.output;
}

// With a one-second time-out, the hanging dispatch check is cut off and reported as TIMEOUT. The
// check before it passed, and the check after it still produces a line.
TEST(ValidateCommand, ACheckThatHangsTimesOutAndTheNextOneStillRuns) {
    const ValidateRun run =
        runValidate({FIXTURE_HANGING_DISPATCH_LIBRARY, "--seed", "3", "--timeout", "1", "--only",
                     "events\\.(unknown-types|audio-dispatch)|realtime\\.process"});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_GE(lineOf(run, "PASS     events.unknown-types"), 0) << run.output;
    const int hang = lineOf(run, "TIMEOUT  events.audio-dispatch (seed 3): no result within 1 s");
    ASSERT_GE(hang, 0) << run.output;
    // PASS where the real-time guard watches, SKIP elsewhere.
    const int next =
        std::max(lineOf(run, "PASS     realtime.process"), lineOf(run, "SKIP     realtime.process"));
    // lineOf gives -1 for the line that is absent, so max picks whichever of the PASS or SKIP
    // lines exists. If neither exists, next stays -1 and the order check fails.
    EXPECT_GT(next, hang) << run.output;
}

// Two separate runs with seed 4242 must fail the same check with word-for-word the same detail.
// Whatever the detail names, such as the differing sample, may depend only on the seed.
TEST(ValidateCommand, TheSameSeedGivesTheSameFindings) {
    const std::vector<std::string> arguments = {
        FIXTURE_INPUT_WRITER_LIBRARY, "--json", "--seed", "4242", "--only", "input-untouched"};
    const std::optional<Report> first = readReport(runValidate(arguments).output);
    const std::optional<Report> second = readReport(runValidate(arguments).output);
    ASSERT_TRUE(first && second);
    ASSERT_EQ(first->checks.size(), 1u);
    ASSERT_EQ(second->checks.size(), 1u);
    EXPECT_EQ(first->checks[0].verdict, "FAIL");
    EXPECT_EQ(first->checks[0].detail, second->checks[0].detail);
}

// --in-process runs the checks inside validate itself. Results must match a normal run, including
// status 1 for the failing input check.
TEST(ValidateCommand, RunsInItsOwnProcessWhenAsked) {
    const ValidateRun run = runValidate(
        {FIXTURE_INPUT_WRITER_LIBRARY, "--in-process", "--seed", "8", "--only", "^pins\\.|input"});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_GE(lineOf(run, "PASS     pins.records"), 0) << run.output;
    EXPECT_GE(lineOf(run, "FAIL     processing.input-untouched (seed 8): "), 0) << run.output;
}

// A module's crash while validate runs the checks in its own process is the module's, named
// with the call, and ends the run as a crash does in every subcommand: in a check's own calls,
// and in the session the environment checks run through a gate, which calls getModuleProperties
// (for index 0 and 1) and makeModule itself.
struct InProcessCrashCase {
    const char* label;
    const char* library;
    const char* only;
};

// InACheck crashes in getModuleProperties when exports.properties calls it. InTheGatedSession
// crashes only when the environment check's gate calls getModuleProperties for an index it hands
// over. Both must be reported as the module's crash in that call.
const InProcessCrashCase kInProcessCrashes[] = {
    {"InACheck", FIXTURE_CRASHING_PROPERTIES_LIBRARY, "^exports\\.properties$"},
    {"InTheGatedSession", FIXTURE_UNCHECKED_INDEX_PROPERTIES_LIBRARY, "^environment\\.float-state$"},
};

class InItsOwnProcess : public testing::TestWithParam<InProcessCrashCase> {};

TEST_P(InItsOwnProcess, NamesAModuleThatCrashesInTheCall) {
#if defined(__SANITIZE_ADDRESS__)
    // GTEST_SKIP ends the test here. __SANITIZE_ADDRESS__ is defined in AddressSanitizer builds,
    // where the sanitizer stops the process itself.
    GTEST_SKIP() << "in a sanitizer build the sanitizers end the process at the fault themselves";
#endif
    const ValidateRun run = runValidate({GetParam().library, "--in-process", "--seed", "8", "--only", GetParam().only});
    // validate must not die from the fault itself. It has to exit on its own with the crash
    // status, naming the library and the call, without blaming the host.
    EXPECT_FALSE(run.crashed) << run.output;
    EXPECT_EQ(run.exitStatus, kModuleCrashed) << run.output;
    EXPECT_NE(run.output.find(std::string("modhost: the module library '") + GetParam().library +
                              "' crashed in getModuleProperties"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("fault in modhost"), std::string::npos) << run.output;
}

INSTANTIATE_TEST_SUITE_P(ValidateCommand, InItsOwnProcess, testing::ValuesIn(kInProcessCrashes),
                         [](const auto& info) { return std::string(info.param.label); });

// Libraries whose checks all stand on exports.entry-points: one line says what could not run.
struct UnloadableCase {
    const char* label;
    const char* library;
};

// The second case uses a file that exists but is plain text. It exercises the loader's refusal
// rather than a missing file.
const UnloadableCase kUnloadable[] = {
    {"NoSuchFile", "no-such-library.bin"},
    {"NotALibrary", "validate_tests_not_a_library.txt"},
};

class Unloadable : public testing::TestWithParam<UnloadableCase> {};

TEST_P(Unloadable, IsOneLineNotOnePerCheck) {
    // Only the .txt case needs a file. The temporary ofstream is closed at the end of the
    // statement, so the text is on disk before validate runs.
    if (std::string(GetParam().library).ends_with(".txt")) {
        std::ofstream(GetParam().library) << "plain text\n";
    }
    const ValidateRun run = runValidate({GetParam().library, "--seed", "1"});
    EXPECT_EQ(run.exitStatus, 1);
    // Exactly one SKIP line may say "could not run". The checks that could not run are grouped
    // into one line, not printed one per check.
    const auto couldNotRun = std::count_if(run.lines.begin(), run.lines.end(), [](const std::string& line) {
        return line.find("could not run") != std::string::npos && line.rfind("SKIP ", 0) == 0;
    });
    EXPECT_EQ(couldNotRun, 1) << run.output;
    EXPECT_GE(lineOf(run, "FAIL     exports.entry-points (seed 1): cannot load '" + std::string(GetParam().library) +
                              "': "),
              0)
        << run.output;
    // Every check but the first could not run, or does not apply on this platform.
    std::smatch counts;
    // Group 1 is every skipped check, both could not run and does not apply. Group 2 counts only
    // those that could not run.
    ASSERT_TRUE(std::regex_match(run.lines.back(), counts,
                                 std::regex("0 passed, 1 failed, ([0-9]+) skipped \\(([0-9]+) could not run\\)")))
        << run.output;
    // Every check except exports.entry-points, the one that failed, is counted as skipped.
    EXPECT_EQ(std::stoul(counts[1]), host::allChecks().size() - 1) << run.output;
    // The grouped line gives the count and then starts its range at allChecks()[1], the first
    // check after the failed one. With 40 such checks it begins "SKIP     40 checks, " followed by
    // that name and " to ".
    const std::string together = "SKIP     " + counts[2].str() + " checks, " + host::allChecks()[1].name + " to ";
    const int line = lineOf(run, together);
    ASSERT_GE(line, 0) << run.output;
    EXPECT_NE(run.lines[static_cast<std::size_t>(line)].find(": could not run: needs a library that loads: cannot load '" +
                                                             std::string(GetParam().library) + "': "),
              std::string::npos)
        << run.output;
    // The grouped line must be second to last, so only the counts line follows it.
    EXPECT_EQ(line + 2, static_cast<int>(run.lines.size())) << run.output;
}

INSTANTIATE_TEST_SUITE_P(Libraries, Unloadable, testing::ValuesIn(kUnloadable),
                         [](const testing::TestParamInfo<UnloadableCase>& info) {
                             return std::string(info.param.label);
                         });

// Each line goes out when its check ends, and a check that runs long is named while it runs:
// a CI job stopped for taking too long has printed what passed and which check hung.
TEST(ValidateCommand, SaysEachCheckWhenItEndsAndNamesOneThatRunsLong) {
    // The time-out ends the hung check a little after it has been named, so the run ends by
    // itself: killing validate instead would leave its check's process spinning.
    const int timeout = host::kStillRunningSeconds + 4;
    // Starts the validate program from the test executable's folder through ChildProcess directly.
    // That lets the test read output while the run is still going, which runValidate's finished
    // result cannot show.
    const std::string program = host::joinPath(host::executableDirectory(), VALIDATE_PROGRAM);
    host::ChildProcess child(program, {"validate", FIXTURE_HANGING_DISPATCH_LIBRARY, "--seed", "3", "--timeout",
                                       std::to_string(timeout), "--only", "events\\.(unknown-types|audio-dispatch)"});
    const std::string passed = "PASS     events.unknown-types";
    // The note printed while a check is still running after kStillRunningSeconds. It starts with
    // "..." padded to the same nine columns as the verdicts.
    const std::string longRunning = "...      events.audio-dispatch has run for " +
                                    std::to_string(host::kStillRunningSeconds) + " s without a result";
    const std::string timedOut = "TIMEOUT  events.audio-dispatch";
    std::string output;
    const auto started = std::chrono::steady_clock::now();
    const auto seconds = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    };
    bool running = true;
    double passedAfter = -1;
    // Reads until read returns false, which the loop treats as the child having ended, or until
    // 120 s have passed. Each pass collects whatever output has arrived into output.
    while (running && seconds() < 120) {
        running = child.read(output, 100);
        // Records when the PASS line first showed up. This proves the line was written when its
        // check ended, not held back until the run finished.
        if (passedAfter < 0 && output.find(passed) != std::string::npos) passedAfter = seconds();
    }
    // The child is killed only if it outlived the 120 s limit. wait collects it either way.
    if (running) child.kill();
    child.wait();
    EXPECT_FALSE(running) << "the run did not end after the time-out:\n" << output;
    EXPECT_GE(passedAfter, 0.0) << output;
    // The PASS line must appear before the still-running note could possibly be due.
    EXPECT_LT(passedAfter, host::kStillRunningSeconds) << output;
    // The trailing newlines show that both lines arrived whole.
    EXPECT_NE(output.find(passed + "\n"), std::string::npos) << output;
    EXPECT_NE(output.find(longRunning + "\n"), std::string::npos) << output;
    // The order must be PASS line, then still-running note, then TIMEOUT line.
    EXPECT_LT(output.find(passed), output.find(longRunning)) << output;
    EXPECT_LT(output.find(longRunning), output.find(timedOut)) << output;
}

struct BrokenPropertiesCase {
    const char* label;
    const char* library;
    const char* verdict; // of exports.properties
    const char* saying;  // what every check that needs it says
};

const BrokenPropertiesCase kBrokenProperties[] = {
    {"Crashing", FIXTURE_CRASHING_PROPERTIES_LIBRARY, "CRASH", "needs exports.properties, which crashed"},
    {"Hanging", FIXTURE_HANGING_PROPERTIES_LIBRARY, "TIMEOUT", "needs exports.properties, which timed out"},
};

class BrokenProperties : public testing::TestWithParam<BrokenPropertiesCase> {};

// Checks that run on whatever the properties did: entry-points, make-module, and exports.imports,
// which reads the file and passes a DLL; elsewhere it does not apply.
#ifdef _WIN32
constexpr int kPassedBesideProperties = 3;
#else
// Checks that pass even though the properties crash or hang: entry-points and make-module. On
// Windows exports.imports also passes.
constexpr int kPassedBesideProperties = 2;
#endif
// Checks that run whatever the properties did: entry-points, make-module, exports.imports, and
// exports.properties itself.
constexpr int kRunBesideProperties = 4;

// The whole run must finish well under kQuickRunSeconds with a two-second time-out. If each
// dependent check waited out the time-out, the run would take much longer.
TEST_P(BrokenProperties, SkipEveryCheckThatNeedsThemAndEndSoon) {
    const BrokenPropertiesCase& broken = GetParam();
    const auto started = std::chrono::steady_clock::now();
    const ValidateRun run = runValidate({broken.library, "--json", "--seed", "6", "--timeout", "2"});
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
    EXPECT_LT(took.count(), kQuickRunSeconds);
    EXPECT_EQ(run.exitStatus, 1);
    const std::optional<Report> report = readReport(run.output);
    ASSERT_TRUE(report);
    // Without --only, the report lists every check, including those that could not run.
    ASSERT_EQ(report->checks.size(), host::allChecks().size());
    for (const ReportedCheck& check : report->checks) {
        SCOPED_TRACE(check.name + ": " + check.detail);
        if (check.name == "exports.entry-points" || check.name == "exports.make-module") {
            EXPECT_EQ(check.verdict, "PASS");
        } else if (check.name == "exports.imports") { // reads the file: nothing to crash or hang
            EXPECT_NE(check.verdict, "FAIL");
            EXPECT_TRUE(check.blockedBy.empty());
        } else if (check.name == "exports.properties") {
            EXPECT_EQ(check.verdict, broken.verdict);
        } else {
            EXPECT_EQ(check.verdict, "SKIP");
            EXPECT_EQ(check.detail, broken.saying);
            EXPECT_EQ(check.blockedBy, "exports.properties");
        }
    }
    // The crash or time-out of exports.properties is the only failure. Every dependent check is
    // skipped, not failed.
    EXPECT_EQ(report->failed, 1);
    // Every check except the four that run is reported as could not run.
    EXPECT_EQ(report->couldNotRun, static_cast<int>(host::allChecks().size()) - kRunBesideProperties);
}

TEST_P(BrokenProperties, SayWhichChecksCouldNotRunInTheirLines) {
    const ValidateRun run = runValidate({GetParam().library, "--seed", "6", "--timeout", "2"});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_GE(lineOf(run, std::string("SKIP     pins.records: could not run: ") + GetParam().saying), 0)
        << run.output;
    const int couldNotRun = static_cast<int>(host::allChecks().size()) - kRunBesideProperties;
    // Of the four checks that run, exports.properties fails and the passing ones leave the rest,
    // which are skipped as not applying. That is 4 - 1 - 2 = 1 off Windows and 0 on Windows. With
    // 40 checks off Windows: 36 could not run and 37 skipped, giving "2 passed, 1 failed, 37
    // skipped (36 could not run)".
    const int skipped = couldNotRun + (kRunBesideProperties - 1 - kPassedBesideProperties);
    EXPECT_EQ(run.lines.back(), std::to_string(kPassedBesideProperties) + " passed, 1 failed, " +
                                    std::to_string(skipped) + " skipped (" + std::to_string(couldNotRun) +
                                    " could not run)")
        << run.output;
}

INSTANTIATE_TEST_SUITE_P(Faults, BrokenProperties, testing::ValuesIn(kBrokenProperties),
                         [](const testing::TestParamInfo<BrokenPropertiesCase>& info) {
                             return std::string(info.param.label);
                         });

// The recorded time of a check ended by the one-second time-out must cover the wait, at least 1000
// ms. It must not be cut short or left at zero.
TEST(ValidateCommand, TimesTheCheckThatHangsByTheTimeOut) {
    const std::optional<Report> report = readReport(
        runValidate({FIXTURE_HANGING_PROPERTIES_LIBRARY, "--json", "--seed", "6", "--timeout", "1", "--only",
                     "properties"})
            .output);
    ASSERT_TRUE(report);
    ASSERT_EQ(report->checks.size(), 1u);
    EXPECT_GE(report->checks[0].milliseconds, 1000.0);
}

// The exit status against what the selected checks did.
struct ExitCase {
    const char* label;
    std::vector<std::string> arguments;
    int exitStatus;
    // Set when every selected check could not run. It then expects couldNotRun to equal the number
    // of checks and every SKIP to name a blocker.
    bool noneRan; // every selected check could not run
};

// Each case pairs a selection with the expected status. Nothing run gives 1, while checks that do
// not apply still give 0.
const ExitCase kExits[] = {
    // A CI job that tested nothing must not pass.
    {"NoLibraryOnlyProcessing", {"no-such-library.bin", "--only", "^processing\\."}, 1, true},
    // No user-interface side: those checks do not apply, which is no failure.
    {"ChecksThatDoNotApply", {RESCALER_LIBRARY, "--only", "^events\\.gui"}, 0, false},
    {"Conforming", {FIXTURE_PLAIN_GAIN_LIBRARY}, 0, false},
    {"OneCheckFails", {FIXTURE_INPUT_WRITER_LIBRARY}, 1, false},
};

class ValidateExit : public testing::TestWithParam<ExitCase> {};

TEST_P(ValidateExit, FailsUnlessEverySelectedCheckPassedOrDoesNotApply) {
    std::vector<std::string> arguments = GetParam().arguments;
    // Every case runs with JSON output and the same seed, so the report can be read back.
    arguments.insert(arguments.end(), {"--json", "--seed", "12"});
    const ValidateRun run = runValidate(arguments);
    EXPECT_EQ(run.exitStatus, GetParam().exitStatus) << run.output;
    const std::optional<Report> report = readReport(run.output);
    ASSERT_TRUE(report);
    ASSERT_FALSE(report->checks.empty());
    // couldNotRun is either every check or none. The tables here contain no mixed case.
    EXPECT_EQ(report->couldNotRun, GetParam().noneRan ? static_cast<int>(report->checks.size()) : 0);
    for (const ReportedCheck& check : report->checks) {
        if (check.verdict == "SKIP") {
            // A skip names a blocker exactly when it could not run. A skip for a check that does
            // not apply has an empty blockedBy.
            EXPECT_EQ(check.blockedBy.empty(), !GetParam().noneRan) << check.name;
        }
        // The time a check took, measured where it ran; no check that ran takes no time at all.
        if (check.verdict == "PASS") {
            EXPECT_GT(check.milliseconds, 0.0) << check.name;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Outcomes, ValidateExit, testing::ValuesIn(kExits),
                         [](const testing::TestParamInfo<ExitCase>& info) { return std::string(info.param.label); });

TEST(ValidateCommand, FindsALibraryByItsBareNameAndChecksThatFile) {
    // As info and render take it: "plain_gain" for plain_gain.so (or .dll) in the current folder.
    std::string bareName = FIXTURE_PLAIN_GAIN_LIBRARY;
    // Cuts the platform suffix off the fixture's file name. For example, "plain_gain.so" loses
    // ".so" and becomes "plain_gain".
    bareName.resize(bareName.size() - std::string(host::kLibrarySuffix).size());
    const ValidateRun run = runValidate({bareName, "--json", "--seed", "2"});
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    const std::optional<Report> report = readReport(run.output);
    ASSERT_TRUE(report);
    // The report names the full file name, so validate resolved the bare name by adding the suffix
    // back.
    EXPECT_EQ(report->library, FIXTURE_PLAIN_GAIN_LIBRARY);
    EXPECT_EQ(report->failed, 0);
    EXPECT_EQ(report->couldNotRun, 0);
    EXPECT_GT(report->passed, 0);
}

// Soak runs and CI: every round has a seed of its own, and the JUnit file carries every verdict
// with the seed that reproduces it.
TEST(ValidateCommand, RepeatsWithNewSeedsAndWritesJunit) {
    // A steady-clock tick count in the file name keeps runs that happen at the same time from
    // sharing one temporary file.
    const std::string junit =
        (std::filesystem::temp_directory_path() / ("modhost-validate-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) +
                                                    ".xml")).string();
    // Two rounds starting at seed 5. The JSON checks array holds both rounds back to back, and the
    // JUnit file is written alongside.
    const ValidateRun run = runValidate({FIXTURE_INPUT_WRITER_LIBRARY, "--only", "^exports\\.|input-untouched",
                                         "--repeat", "2", "--seed", "5", "--junit", junit, "--json"});
    EXPECT_EQ(run.exitStatus, 1) << run.output;
    const std::optional<json> document = parseJson(run.output);
    ASSERT_TRUE(document) << run.output;
    ASSERT_TRUE(document->contains("rounds"));
    EXPECT_EQ(document->at("rounds"), 2);
    ASSERT_TRUE(document->contains("checks"));
    const json& checks = document->at("checks");
    // Half the entries belong to each round. The next assertion confirms the count is even, and
    // more than one check must run per round.
    const std::size_t perRound = checks.size() / 2;
    ASSERT_EQ(checks.size(), 2 * perRound);
    ASSERT_GT(perRound, 1u);
    // Seeds are read as JSON numbers. The second round's seed must differ from 5, and every entry
    // of a round must share its round's seed.
    const double secondSeed = checks[perRound].at("seed").get<double>();
    EXPECT_NE(secondSeed, 5);
    for (std::size_t i = 0; i < checks.size(); ++i) {
        EXPECT_EQ(checks[i].at("seed").get<double>(), i < perRound ? 5 : secondSeed);
    }

    // The whole file is read in binary and then deleted before the content is checked, so the
    // expectations below do not leave it behind.
    std::ifstream file(junit, std::ios::binary);
    const std::string xml((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    file.close();
    std::filesystem::remove(junit);
    // Counts occurrences of part in the XML. The search resumes one character after each match, so
    // overlapping matches count too.
    const auto count = [&](const std::string& part) {
        std::size_t found = 0;
        for (std::size_t at = xml.find(part); at != std::string::npos; at = xml.find(part, at + 1)) ++found;
        return found;
    };
    EXPECT_EQ(xml.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites ", 0), 0u) << xml;
    // One testsuite per round, one testcase per reported check, and one failure per round from
    // input-untouched.
    EXPECT_EQ(count("<testsuite "), 2u) << xml;
    EXPECT_EQ(count("<testcase "), checks.size()) << xml;
    EXPECT_EQ(count("<failure type=\"FAIL\" message=\"FAIL (seed "), 2u) << xml;
    EXPECT_EQ(count("(seed 5)"), 3u) << xml; // the first suite's name, its failure's message and text
}

TEST(ValidateCommand, ListsTheChecksAsJson) {
    const ValidateRun run = runValidate({"--list", "--json"});
    EXPECT_EQ(run.exitStatus, 0);
    std::string error;
    const std::optional<json> list = parseJson(run.output, &error);
    ASSERT_TRUE(list) << error << "\n" << run.output;
    EXPECT_EQ(list->at("schemaVersion"), 1);
    const json& checks = list->at("checks");
    // The JSON list holds every check in allChecks order, each with its name, description,
    // prerequisites and level.
    ASSERT_TRUE(checks.is_array() && checks.size() == host::allChecks().size()) << run.output;
    for (std::size_t i = 0; i < checks.size(); ++i) {
        const host::CheckDefinition& check = host::allChecks()[i];
        const json& listed = checks[i];
        EXPECT_EQ(listed.at("name").get<std::string>(), check.name);
        EXPECT_EQ(listed.at("description").get<std::string>(), check.description);
        // The prerequisites are read as strings and compared with prerequisitesOf. The string_view
        // results are copied into strings so the vectors compare directly.
        const std::vector<std::string> prerequisites = listed.at("prerequisites").get<std::vector<std::string>>();
        const std::vector<std::string_view> expected = host::prerequisitesOf(check);
        EXPECT_EQ(prerequisites, std::vector<std::string>(expected.begin(), expected.end())) << check.name;
        EXPECT_EQ(listed.at("level").get<int>(), check.level) << check.name;
    }
}

#ifdef FIXTURE_CHATTY_TEXTS_LIBRARY
TEST(ValidateCommand, ReportsModuleTextsWithControlCharactersInValidJson) {
    const ValidateRun run = runValidate({FIXTURE_CHATTY_TEXTS_LIBRARY, "--json", "--seed", "3", "--only", "^exports"});
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    const std::optional<Report> report = readReport(run.output); // refuses raw control characters
    ASSERT_TRUE(report);
    // Four checks match "^exports" for this fixture. The second one's detail carries the module's
    // text with its terminal escape and bell as they are, and valid JSON must keep them intact.
    ASSERT_EQ(report->checks.size(), 4u);
    // The detail is one line: the name's line breaks and tab become blanks.
    EXPECT_EQ(report->checks[1].detail, "\"Chatty \x1b[31mRed\x1b[0m\a Gain  Second Line\"");
}
#endif

// A stream that takes nothing, as standard output on a full disk.
class FullDisk : public std::streambuf {
protected:
    // No put area is ever set, so every character goes to overflow. Returning eof there fails each
    // write and sets badbit on any ostream built on this buffer.
    int_type overflow(int_type) override { return traits_type::eof(); }
};

struct UnwritableCase {
    const char* label;
    std::vector<std::string> arguments;
};

// Both output forms, plus a run whose check fails, must all end with the same single write error.
const UnwritableCase kUnwritable[] = {
    {"Json", {FIXTURE_PLAIN_GAIN_LIBRARY, "--json"}},
    {"Lines", {FIXTURE_PLAIN_GAIN_LIBRARY}},
    // A failing check must not hide that nobody got to read about it.
    {"FailingCheck", {FIXTURE_INPUT_WRITER_LIBRARY, "--only", "input-untouched"}},
};

class UnwritableOutput : public testing::TestWithParam<UnwritableCase> {};

TEST_P(UnwritableOutput, EndsTheRunWithOneSentenceAndStatusOne) {
    std::vector<std::string> arguments = GetParam().arguments;
    // --in-process keeps the whole run inside runValidateCommand, so only the given streams
    // receive output.
    arguments.insert(arguments.end(), {"--in-process", "--seed", "1"});
    FullDisk full;
    std::ostream out(&full);
    std::istringstream in;
    std::ostringstream err;
    const host::CommandIo io{in, out, err, false};
    // The status is 1 when the results could not be written, even though the checks themselves
    // completed.
    EXPECT_EQ(host::runValidateCommand(arguments, io), 1);
    const std::string said = err.str();
    // Exactly one newline on the error stream means one sentence, and it must start with the write
    // error.
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_EQ(said.rfind("modhost: cannot write the results of validate to standard output", 0), 0u) << said;
}

INSTANTIATE_TEST_SUITE_P(Outputs, UnwritableOutput, testing::ValuesIn(kUnwritable),
                         [](const testing::TestParamInfo<UnwritableCase>& info) {
                             return std::string(info.param.label);
                         });

} // namespace
} // namespace validatetest
