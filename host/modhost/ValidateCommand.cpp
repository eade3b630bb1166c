/*
 * Implements the validate command. runCommand parses the arguments against kSyntax, readOptions
 * turns them into ValidateOptions, selectChecks picks the checks, and validate runs them in
 * rounds. The same path serves two roles. A parent runs the checks in child processes, or here
 * with --in-process, printing a line as each check ends. A child is started with the run-checks
 * argument and reports marker lines to a result channel or to standard output. After all rounds,
 * the parent writes counts or JSON, and optionally JUnit XML, and the exit code reports whether
 * anything failed or could not run.
 */
#include "ValidateCommand.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <ostream>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <regex>
#include <vector>

#include "AtomicFile.h"
#include "CommandLine.h"
#include "ExitCode.h"
#include "LibraryPath.h"
#include "TextTable.h"
#include "UsageError.h"
#include "host/base/SafeText.h"
#include "host/validate/CheckList.h"
#include "host/validate/CheckRunner.h"
#include "host/validate/ChildProcess.h"
#include "host/validate/JunitReport.h"
#include "host/validate/SeededRandom.h"
#include "host/validate/ValidateReport.h"

namespace host {
namespace {
constexpr int kDefaultTimeoutSeconds = 30;
// One day in seconds: the longest --timeout. --duration may be up to seven times this.
constexpr int kLongestTimeoutSeconds = 86400;
constexpr std::size_t kNameWidth = 34;
constexpr int kMostRounds = 1000000;
// Fresh and per-round seeds are reduced modulo this value, so they have at most nine digits.
constexpr std::uint64_t kSeedRange = 1000000000ull; // seeds short enough to type back

constexpr std::string_view kList = "--list";
constexpr std::string_view kJson = "--json";
constexpr std::string_view kSeed = "--seed";
constexpr std::string_view kOnly = "--only";
constexpr std::string_view kSkip = "--skip";
constexpr std::string_view kLevel = "--level";
constexpr std::string_view kInProcess = "--in-process";
constexpr std::string_view kTimeout = "--timeout";
constexpr std::string_view kStrict = "--strict";
constexpr std::string_view kJunit = "--junit";
constexpr std::string_view kRepeat = "--repeat";
constexpr std::string_view kDuration = "--duration";

// Stops the build if the number of levels changes while the --level help text, which names 1 and
// 4, does not.
static_assert(kHighestLevel == 4, "--level's help names the levels");
// The last two entries, the run-checks and result-channel arguments, are the ones a parent passes
// to its child processes; readOptions reads them to tell a child run from a parent run.
const CommandSyntax kSyntax{
    "validate",
    "validate LIBRARY [--json] [--junit FILE] [--seed N] [--level N] [--only REGEX] [--skip REGEX] "
    "[--repeat N | --duration SECONDS] "
    "[--in-process] [--timeout SECONDS] [--strict]",
    "Run a conformance suite on any module library of this boundary: named checks, each in a\n"
    "child process, so that a check that crashes or hangs is named and the run goes on.",
    {
        {kList, "", "list the checks, one line each, and exit"},
        {kJson, "", "write the results as one JSON document"},
        {kSeed, "N", "the seed of every random choice (default: a fresh one, printed)"},
        {kLevel, "N", "run the checks of level N and below, 1 (what the library exports) to 4 (every check, the "
                      "default); --list shows each check's level"},
        {kOnly, "REGEX", "run only the checks whose names the regular expression finds (within the level)"},
        {kSkip, "REGEX", "leave out the checks whose names the regular expression finds (after --only)"},
        {kInProcess, "", "run the checks in this process, one after another (for a debugger)"},
        {kTimeout, "SECONDS", "how long one check may take before it is a TIMEOUT (default 30)"},
        {kStrict, "", "make reports verdicts: cost.realtime-budget fails at a CPU load of 100 % or more"},
        {kJunit, "FILE", "also write the results as JUnit XML to FILE, for CI systems ('-': to standard output, "
                        "the lines for people then go to standard error)"},
        {kRepeat, "N", "run the selected checks N times, each time with a new seed (a soak run)"},
        {kDuration, "SECONDS", "run them again and again, with new seeds, until SECONDS have passed"},
        {kRunChecksArgument, "NAMES", "", false, true},
        {kResultChannelArgument, "NAME", "", false, true},
    },
    "LIBRARY",
    0,
    1,
    "'modhost validate --list' lists the checks (--list --json for tools). Every line says PASS,\n"
    "FAIL, CRASH, TIMEOUT or SKIP; a failing line carries its seed, so --seed N --only NAME\n"
    "reproduces it. A SKIP is either a check that does not apply to the library (no\n"
    "user-interface side) or one that could not run because a check it needs crashed, hung or\n"
    "could not load the library. The exit status is 0 only when nothing failed and nothing\n"
    "could not run.\n",
};

struct ValidateOptions {
    std::string library;
    bool json = false;
    bool inProcess = false;
    bool strict = false;
    std::optional<std::uint64_t> seed;
    std::optional<std::string> only;
    std::optional<std::string> skip;
    int level = kDefaultLevel;
    int timeoutSeconds = kDefaultTimeoutSeconds;
    std::optional<std::string> childChecks; // set in a child process: the checks it runs
    std::optional<std::string> resultChannel; // and where it reports them
    std::optional<std::string> junitPath;
    int rounds = 1;
    std::optional<double> durationSeconds; // rounds until then, instead of a number of them
};

// Accepts plain decimal digits only, at most 20 of them, so a sign or leading blanks that strtoull
// would take are refused. Twenty digits can still exceed 18446744073709551615, and strtoull
// reports that through ERANGE in errno.
std::optional<std::uint64_t> readNumber(const std::string& text) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 20)
        return std::nullopt;
    errno = 0;
    char* end = nullptr;
    const std::uint64_t value = std::strtoull(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0') return std::nullopt;
    return value;
}

ValidateOptions readOptions(const ParsedArguments& parsed) {
    ValidateOptions options;
    if (parsed.positionals().empty()) {
        throw UsageError("validate needs a LIBRARY to check; run 'modhost validate LIBRARY', or 'modhost validate "
                         "--list' for the checks");
    }
    // Both values are present only when this process is a child; the child's checks and output
    // then follow from them.
    options.childChecks = parsed.value(kRunChecksArgument);
    options.resultChannel = parsed.value(kResultChannelArgument);
    // Resolved here, so that the child processes are given the file itself.
    options.library = options.childChecks ? parsed.positionals()[0] : resolveLibraryPath(parsed.positionals()[0]);
    options.json = parsed.has(kJson);
    options.inProcess = parsed.has(kInProcess);
    options.strict = parsed.has(kStrict);
    if (options.inProcess && parsed.has(kTimeout)) {
        throw UsageError("--timeout limits checks run in child processes, but --in-process runs them here, where "
                         "nothing can stop a hung check; leave out one of them");
    }
    if (const auto text = parsed.value(kSeed)) {
        options.seed = readNumber(*text);
        if (!options.seed) throw UsageError("the seed '" + *text + "' is not a whole number from 0 to 18446744073709551615");
    }
    if (const auto text = parsed.value(kLevel)) options.level = wholeNumberOption(kLevel, *text, 1, kHighestLevel, 2);
    options.only = parsed.value(kOnly);
    options.skip = parsed.value(kSkip);
    options.junitPath = parsed.value(kJunit);
    // Only a JUnit target that names standard output clashes with --json; a JUnit file can be
    // written alongside JSON.
    if (options.junitPath && namesStandardOutput(*options.junitPath) && options.json) {
        throw UsageError("--json and --junit " + *options.junitPath +
                         " would both write to standard output; give --junit a file name");
    }
    if (parsed.has(kRepeat) && parsed.has(kDuration)) {
        throw UsageError("--repeat gives a number of rounds and --duration a time to fill with them; give one");
    }
    if (const auto text = parsed.value(kRepeat)) options.rounds = wholeNumberOption(kRepeat, *text, 1, kMostRounds, 10);
    if (const auto text = parsed.value(kDuration)) {
        // --duration may be up to a week: 86400 × 7 = 604800 seconds.
        options.durationSeconds = wholeNumberOption(kDuration, *text, 1, kLongestTimeoutSeconds * 7, 600);
    }
    if (const auto text = parsed.value(kTimeout)) {
        options.timeoutSeconds = wholeNumberOption(kTimeout, *text, 1, kLongestTimeoutSeconds, 60);
    }
    return options;
}

// The pattern given to --only or --skip, if one was.
std::optional<std::regex> checkPattern(std::string_view option, const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    try {
        return std::regex(*text);
    } catch (const std::regex_error&) {
        throw UsageError("'" + *text + "' is not a regular expression; give " + std::string(option) +
                         " a pattern such as '^processing\\.'");
    }
}

// In a child, the comma-separated names are looked up one by one and kept in the given order,
// "a,b" giving a and then b. An unknown name is a usage error, and neither the patterns nor the
// level apply. In the parent, allChecks is filtered by --only, then by level, then by --skip.
std::vector<const CheckDefinition*> selectChecks(const ValidateOptions& options) {
    std::vector<const CheckDefinition*> selected;
    if (options.childChecks) {
        std::size_t start = 0;
        for (;;) {
            const std::size_t comma = options.childChecks->find(',', start);
            const std::string name = options.childChecks->substr(
                start, comma == std::string::npos ? std::string::npos : comma - start);
            const CheckDefinition* check = findCheck(name);
            if (check == nullptr) throw UsageError("there is no check named '" + name + "'");
            selected.push_back(check);
            if (comma == std::string::npos) return selected;
            start = comma + 1;
        }
    }
    const std::optional<std::regex> only = checkPattern(kOnly, options.only);
    const std::optional<std::regex> skip = checkPattern(kSkip, options.skip);
    // The level first, then --only within it, then --skip.
    std::size_t found = 0;
    // This is the lowest level among checks that match --only, regardless of --level. It lets the
    // errors below tell a --level set too low apart from a pattern that matches nothing.
    int lowestLevelFound = kHighestLevel + 1;
    for (const CheckDefinition& check : allChecks()) {
        if (only && !std::regex_search(check.name, *only)) continue;
        lowestLevelFound = std::min(lowestLevelFound, check.level);
        if (check.level > options.level) continue;
        // found counts checks within the level before --skip applies, so an empty selection can be
        // blamed on the right option.
        ++found;
        if (!skip || !std::regex_search(check.name, *skip)) selected.push_back(&check);
    }
    // Something matched --only, but only above the chosen level. For example, --level 1 with a
    // pattern matching only level-3 checks suggests --level 3.
    if (found == 0 && lowestLevelFound <= kHighestLevel) {
        throw UsageError("--only '" + *options.only + "' finds only checks above level " +
                         std::to_string(options.level) + "; give --level " + std::to_string(lowestLevelFound) +
                         " or more to run them");
    }
    if (found == 0) throw UsageError("no check matches '" + *options.only + "'; modhost validate --list names them");
    if (selected.empty()) {
        throw UsageError("--skip '" + *options.skip + "' leaves no check to run; modhost validate --list names them");
    }
    return selected;
}

// The clock's tick count is passed through one SeededRandom step rather than used directly, then
// reduced modulo kSeedRange.
std::uint64_t freshSeed() {
    const auto now = std::chrono::system_clock::now().time_since_epoch().count();
    SeededRandom mixer(static_cast<std::uint64_t>(now));
    return mixer.next() % kSeedRange;
}

// Each round after the first: a new seed, from the one before, so that the run's first seed
// names every round.
std::uint64_t nextRoundSeed(std::uint64_t seed) {
    // Reduced modulo kSeedRange like freshSeed, so each round's printed seed stays short enough to
    // type back.
    SeededRandom mixer(seed);
    return mixer.next() % kSeedRange;
}

void printList(const CommandIo& io, bool json) {
    if (json) {
        io.document().stream() << jsonCheckList(allChecks());
        return;
    }
    // All three headings are empty, so print writes no heading line. The name column is at least
    // kNameWidth wide, and the level column follows it after a single blank.
    TextTable table({{"", TextTable::Align::Left, kNameWidth}, {"", TextTable::Align::Left, 0, 1},
                     {"", TextTable::Align::Left, 0, 2}});
    for (const CheckDefinition& check : allChecks())
        table.addRow({check.name, std::to_string(check.level), check.description});
    table.print(io.out);
}

// What the shell is told: a check that failed, crashed or timed out, or one that could not
// run, makes the run fail, so that a script never reads "nothing tested" as success.
int exitCodeFor(const ResultCounts& counts) {
    // kExitOk only when both counts are zero; a run where every check was skipped for lack of the
    // library still fails.
    return counts.failed == 0 && counts.couldNotRun == 0 ? kExitOk : kExitFailure;
}

int validate(const ValidateOptions& options, const std::vector<const CheckDefinition*>& checks,
             const CommandIo& io) {
    // Documents and the child's marker lines go out byte for byte; lines for people through
    // io.out, which keeps terminals safe, or io.err when the JUnit document takes standard output.
    const bool junitToStandardOutput = options.junitPath && namesStandardOutput(*options.junitPath);
    // The byte-exact stream for the JSON document, the JUnit document when it goes to standard
    // output, and a child's marker lines when no result channel is named.
    std::ostream& document = io.document().stream();
    const TextOut lines = junitToStandardOutput ? io.err : io.out;
    // The seed is fixed before the child branch, so a child started by the parent uses the round
    // seed passed to it with --seed.
    const std::uint64_t seed = options.seed ? *options.seed : freshSeed();
    if (options.childChecks) {
        prepareCheckProcess();
        if (!options.resultChannel) { // run by hand: the marker lines on standard output
            return runChecksAsChild(
                checks, options.library, seed,
                [&](const std::string& line) { return static_cast<bool>(document << line << std::flush); },
                options.strict);
        }
        // Otherwise marker lines go through the named result channel, and runChecksAsChild's
        // result becomes validate's result.
        ResultChannel channel(*options.resultChannel);
        return runChecksAsChild(
            checks, options.library, seed, [&](const std::string& line) { return channel.write(line); },
            options.strict);
    }
    // A JUnit file that cannot be written stops the run before it starts. The real one is made
    // only after the checks: their child processes would inherit it open, and Windows refuses
    // to rename a file another process holds.
    if (options.junitPath && !junitToStandardOutput) {
        const AtomicFile writable(*options.junitPath);
    }

    const auto start = std::chrono::steady_clock::now();
    // Called only when --duration was given; the test after each round checks durationSeconds
    // before calling it.
    const auto timeIsUp = [&] {
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        return elapsed.count() >= *options.durationSeconds;
    };
    std::vector<ValidationRound> rounds;
    // The loop has no condition of its own, so the first round always runs. Later rounds stop on a
    // failed stream or when the round count or duration is used up.
    for (std::uint64_t roundSeed = seed;; roundSeed = nextRoundSeed(roundSeed)) {
        if (!options.json) {
            lines << "validating '" << terminalSafe(options.library, LineBreaks::Escaped) << "' with seed " << roundSeed
                << std::endl;
        }
        // Answers false once standard output fails, which ends the run: nobody reads the rest.
        // Each line goes out when its check ends; the checks a library that does not load
        // keeps from running are one line at the end of the round.
        std::vector<CheckResult> needingTheLibrary;
        // In JSON mode nothing is printed per check; show only reports whether the document stream
        // still works, and false stops the round.
        const auto show = [&](const CheckResult& result) {
            if (options.json) return static_cast<bool>(document);
            // Results that only need a loadable library are held back and summed up in one line at
            // the end of the round, instead of one line each.
            if (needsALoadableLibrary(result)) {
                needingTheLibrary.push_back(result);
                return true;
            }
            lines << resultLine(result, roundSeed) << std::endl;
            return static_cast<bool>(lines);
        };
        // The reference stays valid through this iteration because nothing else is added to rounds
        // until the next round.
        ValidationRound& round = rounds.emplace_back(ValidationRound{roundSeed, {}});
        if (options.inProcess) {
            for (const CheckDefinition* check : checks) {
                round.results.push_back(runCheckHere(*check, options.library, roundSeed, options.strict));
                // The in-process loop stops at the first result whose line could not be written.
                if (!show(round.results.back())) break;
            }
        } else {
            IsolatedRun run;
            run.program = ownProgramPath();
            // Each child gets the already resolved library path and this round's seed, so all
            // children check the same file with the same seed.
            run.commandPrefix = {"validate", options.library, std::string(kSeed), std::to_string(roundSeed)};
            run.timeoutSeconds = options.timeoutSeconds;
            if (!options.json) {
                // Only text output gets a progress line when a check has gone kStillRunningSeconds
                // without a result.
                run.stillRunning = [&](const std::string& check) {
                    lines << "...      " << check << " has run for " << kStillRunningSeconds
                          << " s without a result" << std::endl;
                };
            }
            if (options.strict) run.commandPrefix.emplace_back(kStrict);
            round.results = runChecksIsolated(checks, run, show);
        }
        if (!needingTheLibrary.empty()) lines << skippedTogetherLine(needingTheLibrary, roundSeed) << std::endl;
        // A failed output stream ends the whole run, not just this round.
        if (!document || !lines) break;
        // With --duration the time is checked only between rounds, so a run can overshoot by up to
        // one round. Otherwise rounds continue until options.rounds have run, 1 by default.
        const bool more = options.durationSeconds ? !timeIsUp() : static_cast<int>(rounds.size()) < options.rounds;
        if (!more) break;
    }
    // Counts cover every round's results, so a failure in any round makes the exit code a failure.
    std::vector<CheckResult> all;
    for (const ValidationRound& round : rounds) all.insert(all.end(), round.results.begin(), round.results.end());
    const ResultCounts counts = countResults(all);
    if (options.json) {
        document << jsonReport(options.library, rounds);
    } else {
        // The prefix appears only when there was more than one round, e.g. "3 rounds: " before the
        // counts line.
        lines << (rounds.size() > 1 ? std::to_string(rounds.size()) + " rounds: " : "") << countsLine(counts) << '\n';
    }
    if (junitToStandardOutput) {
        document << junitReport(options.library, rounds);
    } else if (options.junitPath) {
        // Written only now, after every child has ended; commit gives the file its name.
        AtomicFile junit(*options.junitPath);
        junit.stream() << junitReport(options.library, rounds);
        junit.commit();
    }
    lines.flush();
    document.flush();
    // Either output having failed replaces the checks' exit code with a failure, since the results
    // were not fully delivered.
    if (!lines || !document) {
        io.err << "modhost: cannot write the results of validate to standard output; check the disk, or the "
                  "program that reads modhost's output\n";
        return kExitFailure;
    }
    return exitCodeFor(counts);
}
} // namespace

// --list is handled before readOptions, so it needs no LIBRARY, and of the other options only
// --json affects it.
int runValidateCommand(std::span<const std::string> arguments, const CommandIo& io) {
    return runCommand(kSyntax, arguments, io, [&](const ParsedArguments& parsed) {
        if (parsed.has(kList)) {
            printList(io, parsed.has(kJson));
            return static_cast<int>(kExitOk);
        }
        const ValidateOptions options = readOptions(parsed);
        return validate(options, selectChecks(options), io);
    });
}

// Hands out the same kSyntax that runValidateCommand parses with.
const CommandSyntax& validateCommandSyntax() { return kSyntax; }

} // namespace host
