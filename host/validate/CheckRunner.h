// Runs checks: here in this process, or each in a child process of this program so that a
// check that crashes or hangs ends as CRASH or TIMEOUT while the run goes on.
//
// A child runs a list of checks one after another and writes a line before and after each
// (kMarker) on a result channel of its own, which nothing the module prints can reach; its
// standard output and error are left to the module. The parent follows those lines: when the child dies or a check overruns its
// time, the running check gets CRASH or TIMEOUT and a fresh child takes the checks after it.
// A check that crashes after others ran in the same child is run once more alone, so that
// what another check left behind is not blamed on it. A check whose prerequisite crashed,
// timed out or could not run is not run at all: it gets SKIP naming that prerequisite.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "CheckList.h"
#include "CheckResult.h"

namespace host {

inline constexpr char kMarker[] = "@@modhost-validate";

// One check, here. Exceptions become FAIL or SKIP; a crash ends this process.
// `strict`: --strict, which makes reports verdicts (CheckContext::strict).
CheckResult runCheckHere(const CheckDefinition& check, const std::string& libraryPath, std::uint64_t seed,
                         bool strict = false);

// The child side: runs `checks` here, passing each marker line to `write` (the result
// channel). Answers the process's exit status: 0, or 1 once `write` answered false.
int runChecksAsChild(std::span<const CheckDefinition* const> checks, const std::string& libraryPath,
                     std::uint64_t seed, const std::function<bool(const std::string&)>& write,
                     bool strict = false);

struct IsolatedRun {
    // The child's command line after the program: the arguments that select the validate
    // command, the library and the seed; the runner adds the checks to run.
    std::string program;
    std::vector<std::string> commandPrefix;
    int timeoutSeconds = 30;
    int startSeconds = 60; // how long a fresh child may take to begin its first check
    // Called once for a check that has run kStillRunningSeconds without a result, so that a
    // log cut off by a job's own time limit still names the check that hung.
    std::function<void(const std::string& check)> stillRunning;
};

inline constexpr int kStillRunningSeconds = 10;

// The parent side: every check in a child process, results in check order through `done` as
// soon as each is known, which answers false to end the run early (the results so far come back).
std::vector<CheckResult> runChecksIsolated(std::span<const CheckDefinition* const> checks,
                                           const IsolatedRun& run,
                                           const std::function<bool(const CheckResult&)>& done);

// The SKIP of `check` when one of its prerequisites among `earlier` crashed, timed out or
// could not run itself; none when it may run.
std::optional<CheckResult> skipForPrerequisite(const CheckDefinition& check, std::span<const CheckResult> earlier);

// The argument that makes this program a child running the comma-separated checks after it.
inline constexpr char kRunChecksArgument[] = "--run-checks";
// The argument that names the child's result channel (ResultChannel).
inline constexpr char kResultChannelArgument[] = "--result-channel";

} // namespace host
