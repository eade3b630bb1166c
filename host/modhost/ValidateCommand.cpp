#include "ValidateCommand.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <regex>
#include <vector>

#include "host/validate/CheckList.h"
#include "host/validate/CheckRunner.h"
#include "host/validate/ChildProcess.h"
#include "host/validate/SeededRandom.h"
#include "host/validate/ValidateReport.h"
#include "ExitCode.h"
#include "UsageError.h"

namespace host {
namespace {
constexpr int kDefaultTimeoutSeconds = 30;
constexpr int kNameColumn = 34;

const char kUsage[] =
    "usage: modhost validate LIBRARY [--json] [--seed N] [--only REGEX] [--in-process] [--timeout SECONDS]\n"
    "       modhost validate --list\n";

struct ValidateOptions {
    std::string library;
    bool list = false;
    bool json = false;
    bool inProcess = false;
    std::optional<std::uint64_t> seed;
    std::optional<std::string> only;
    int timeoutSeconds = kDefaultTimeoutSeconds;
    std::optional<std::string> childChecks; // set in a child process: the checks it runs
};

bool readNumber(const std::string& text, std::uint64_t& value) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 20)
        return false;
    errno = 0;
    char* end = nullptr;
    value = std::strtoull(text.c_str(), &end, 10);
    return errno == 0 && *end == '\0';
}

ValidateOptions readOptions(std::span<const std::string> arguments) {
    ValidateOptions options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        const auto valueOf = [&](const char* what) -> const std::string& {
            if (i + 1 >= arguments.size()) throw UsageError(argument + " needs " + what + " after it");
            return arguments[++i];
        };
        if (argument == "--list") {
            options.list = true;
        } else if (argument == "--json") {
            options.json = true;
        } else if (argument == "--in-process") {
            options.inProcess = true;
        } else if (argument == "--seed") {
            std::uint64_t seed = 0;
            const std::string& text = valueOf("a number");
            if (!readNumber(text, seed))
                throw UsageError("the seed '" + text +
                                 "' is not a whole number from 0 to 18446744073709551615");
            options.seed = seed;
        } else if (argument == "--only") {
            options.only = valueOf("a regular expression");
        } else if (argument == "--timeout") {
            std::uint64_t seconds = 0;
            const std::string& text = valueOf("a number of seconds");
            if (!readNumber(text, seconds) || seconds == 0 || seconds > 86400) {
                throw UsageError("the time-out '" + text + "' is not a number of seconds from 1 to 86400");
            }
            options.timeoutSeconds = static_cast<int>(seconds);
        } else if (argument == kRunChecksArgument) {
            options.childChecks = valueOf("check names");
        } else if (!argument.empty() && argument[0] == '-') {
            throw UsageError("unknown option '" + argument + "'");
        } else if (options.library.empty()) {
            options.library = argument;
        } else {
            throw UsageError("more than one library given ('" + options.library + "' and '" + argument +
                             "'); validate one at a time");
        }
    }
    if (!options.list && options.library.empty()) throw UsageError("no library given");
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
            throw UsageError("'" + *options.only + "' is not a regular expression");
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

void printList() {
    for (const CheckDefinition& check : allChecks()) {
        std::string name = check.name;
        if (name.size() < kNameColumn) name.resize(kNameColumn, ' ');
        std::printf("%s %s\n", name.c_str(), check.description);
    }
}
} // namespace

int runValidateCommand(std::span<const std::string> arguments) {
    ValidateOptions options;
    std::vector<const CheckDefinition*> checks;
    try {
        options = readOptions(arguments);
        if (options.list) {
            printList();
            return kExitOk;
        }
        checks = selectChecks(options);
    } catch (const UsageError& error) {
        std::fprintf(stderr, "modhost validate: %s\n%s", error.what(), kUsage);
        return kExitUsage;
    }
    const std::uint64_t seed = options.seed ? *options.seed : freshSeed();
    if (options.childChecks) {
        prepareCheckProcess();
        return runChecksAsChild(checks, options.library, seed);
    }

    if (!options.json) {
        std::printf("validating '%s' with seed %llu\n", options.library.c_str(),
                    static_cast<unsigned long long>(seed));
        std::fflush(stdout);
    }
    const auto show = [&](const CheckResult& result) {
        if (options.json) return;
        std::printf("%s\n", resultLine(result, seed).c_str());
        std::fflush(stdout);
    };
    std::vector<CheckResult> results;
    if (options.inProcess) {
        for (const CheckDefinition* check : checks) {
            results.push_back(runCheckHere(*check, options.library, seed));
            show(results.back());
        }
    } else {
        IsolatedRun run;
        run.program = ownProgramPath();
        run.commandPrefix = {"validate", options.library, "--seed", std::to_string(seed)};
        run.timeoutSeconds = options.timeoutSeconds;
        results = runChecksIsolated(checks, run, show);
    }
    const ResultCounts counts = countResults(results);
    if (options.json) {
        std::fputs(jsonReport(options.library, seed, results).c_str(), stdout);
    } else {
        std::printf("%s\n", countsLine(counts).c_str());
    }
    std::fflush(stdout);
    return counts.failed == 0 ? kExitOk : kExitFailure;
}

} // namespace host
