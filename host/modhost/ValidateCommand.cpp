#include "ValidateCommand.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <ostream>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <regex>
#include <vector>

#include "host/validate/CheckList.h"
#include "host/validate/CheckRunner.h"
#include "host/validate/ChildProcess.h"
#include "host/loader/SafeText.h"
#include "host/validate/SeededRandom.h"
#include "host/validate/ValidateReport.h"
#include "CommandLine.h"
#include "ExitCode.h"
#include "LibraryPath.h"
#include "UsageError.h"

namespace host {
namespace {
constexpr int kDefaultTimeoutSeconds = 30;
constexpr int kLongestTimeoutSeconds = 86400;
constexpr int kNameColumn = 34;

constexpr std::string_view kList = "--list";
constexpr std::string_view kJson = "--json";
constexpr std::string_view kSeed = "--seed";
constexpr std::string_view kOnly = "--only";
constexpr std::string_view kInProcess = "--in-process";
constexpr std::string_view kTimeout = "--timeout";

const CommandSyntax kSyntax{
    "validate",
    "validate LIBRARY [--json] [--seed N] [--only REGEX] [--in-process] [--timeout SECONDS]",
    "Run a conformance suite on any module library of this boundary: named checks, each in a\n"
    "child process, so that a check that crashes or hangs is named and the run goes on.",
    {
        {kList, "", "list the checks, one line each, and exit"},
        {kJson, "", "write the results as one JSON document"},
        {kSeed, "N", "the seed of every random choice (default: a fresh one, printed)"},
        {kOnly, "REGEX", "run only the checks whose names the regular expression finds"},
        {kInProcess, "", "run the checks in this process, one after another (for a debugger)"},
        {kTimeout, "SECONDS", "how long one check may take before it is a TIMEOUT (default 30)"},
        {kRunChecksArgument, "NAMES", "", false, true},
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
    std::optional<std::uint64_t> seed;
    std::optional<std::string> only;
    int timeoutSeconds = kDefaultTimeoutSeconds;
    std::optional<std::string> childChecks; // set in a child process: the checks it runs
};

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
    options.childChecks = parsed.value(kRunChecksArgument);
    // Resolved here, so that the child processes are given the file itself.
    options.library = options.childChecks ? parsed.positionals()[0] : resolveLibraryPath(parsed.positionals()[0]);
    options.json = parsed.has(kJson);
    options.inProcess = parsed.has(kInProcess);
    if (options.inProcess && parsed.has(kTimeout)) {
        throw UsageError("--timeout limits checks run in child processes, but --in-process runs them here, where "
                         "nothing can stop a hung check; leave out one of them");
    }
    if (const auto text = parsed.value(kSeed)) {
        options.seed = readNumber(*text);
        if (!options.seed) throw UsageError("the seed '" + *text + "' is not a whole number from 0 to 18446744073709551615");
    }
    options.only = parsed.value(kOnly);
    if (const auto text = parsed.value(kTimeout)) {
        const std::optional<std::uint64_t> seconds = readNumber(*text);
        if (!seconds || *seconds == 0 || *seconds > kLongestTimeoutSeconds) {
            throw UsageError("the time-out '" + *text + "' is not a number of seconds from 1 to " +
                             std::to_string(kLongestTimeoutSeconds));
        }
        options.timeoutSeconds = static_cast<int>(*seconds);
    }
    return options;
}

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
    std::optional<std::regex> filter;
    if (options.only) {
        try {
            filter.emplace(*options.only);
        } catch (const std::regex_error&) {
            throw UsageError("'" + *options.only + "' is not a regular expression; give --only a pattern such as "
                             "'^processing\\.'");
        }
    }
    for (const CheckDefinition& check : allChecks()) {
        if (!filter || std::regex_search(check.name, *filter)) selected.push_back(&check);
    }
    if (selected.empty())
        throw UsageError("no check matches '" + *options.only + "'; modhost validate --list names them");
    return selected;
}

std::uint64_t freshSeed() {
    const auto now = std::chrono::system_clock::now().time_since_epoch().count();
    SeededRandom mixer(static_cast<std::uint64_t>(now));
    return mixer.next() % 1000000000ull; // short enough to type back
}

void printList(std::ostream& out, bool json) {
    if (json) {
        out << jsonCheckList(allChecks());
        return;
    }
    for (const CheckDefinition& check : allChecks()) {
        std::string name = check.name;
        if (name.size() < kNameColumn) name.resize(kNameColumn, ' ');
        out << name << ' ' << check.description << '\n';
    }
}

// What the shell is told: a check that failed, crashed or timed out, or one that could not
// run, makes the run fail, so that a script never reads "nothing tested" as success.
int exitCodeFor(const ResultCounts& counts) {
    return counts.failed == 0 && counts.couldNotRun == 0 ? kExitOk : kExitFailure;
}

int validate(const ValidateOptions& options, const std::vector<const CheckDefinition*>& checks,
             const CommandIo& io) {
    // Documents and the child's marker lines go out byte for byte; lines for people through
    // io.out, which keeps terminals safe.
    std::ostream& out = options.json ? io.byteOut() : io.out;
    const std::uint64_t seed = options.seed ? *options.seed : freshSeed();
    if (options.childChecks) {
        prepareCheckProcess();
        return runChecksAsChild(checks, options.library, seed, io.byteOut());
    }
    if (!options.json) out << "validating '" << terminalSafe(options.library, LineBreaks::Escaped) << "' with seed " << seed << std::endl;
    // Answers false once standard output fails, which ends the run: nobody reads the rest.
    const auto show = [&](const CheckResult& result) {
        if (!options.json) out << resultLine(result, seed) << std::endl;
        return static_cast<bool>(out);
    };
    std::vector<CheckResult> results;
    if (options.inProcess) {
        for (const CheckDefinition* check : checks) {
            results.push_back(runCheckHere(*check, options.library, seed));
            if (!show(results.back())) break;
        }
    } else {
        IsolatedRun run;
        run.program = ownProgramPath();
        run.commandPrefix = {"validate", options.library, std::string(kSeed), std::to_string(seed)};
        run.timeoutSeconds = options.timeoutSeconds;
        results = runChecksIsolated(checks, run, show);
    }
    const ResultCounts counts = countResults(results);
    if (options.json) {
        out << jsonReport(options.library, seed, results);
    } else {
        out << countsLine(counts) << '\n';
    }
    out.flush();
    if (!out) {
        io.err << "modhost: cannot write the results of validate to standard output; check the disk, or the "
                  "program that reads modhost's output\n";
        return kExitFailure;
    }
    return exitCodeFor(counts);
}
} // namespace

int runValidateCommand(std::span<const std::string> arguments, const CommandIo& io) {
    return runCommand(kSyntax, arguments, io.out, io.err, [&](const ParsedArguments& parsed) {
        if (parsed.has(kList)) {
            printList(parsed.has(kJson) ? io.byteOut() : io.out, parsed.has(kJson));
            return static_cast<int>(kExitOk);
        }
        const ValidateOptions options = readOptions(parsed);
        return validate(options, selectChecks(options), io);
    });
}

const CommandSyntax& validateCommandSyntax() { return kSyntax; }

} // namespace host
