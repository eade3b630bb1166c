/*
 * Runs validator checks either in this process, where runCheckHere turns how a check ended into a
 * verdict, or in child processes of this program. runChecksAsChild is the child's loop: it writes
 * a begin and an end marker line around each check on the result channel. runChecksIsolated is the
 * parent: it builds a batch of checks whose results are not yet known and whose prerequisites do
 * not block them, then hands the batch to runChild. runChild reads the markers, keeps a deadline,
 * and turns a dead or overrunning child into CRASH or TIMEOUT. The parent records that verdict,
 * starts a fresh child for the checks after it, and passes results in check order to `done`, which
 * can stop the run.
 */
#include "CheckRunner.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <exception>
#include <optional>
#include <ostream>
#include <string_view>

#include "CheckContext.h"
#include "ChildProcess.h"
#include "ValidateReport.h"

namespace host {
namespace {
using Clock = std::chrono::steady_clock;

// Each read waits at most this long, so the loop checks the deadline and the still-running notice
// about twenty times a second even when the child is silent.
constexpr int kReadSliceMilliseconds = 50;
constexpr std::size_t kLongestDetail = 2000;
constexpr std::size_t kOutputLinesKept = 2; // what a crashing child said last, for the detail

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Newlines, carriage returns and tabs become spaces, and a longer text is cut: a 2500-character
// detail keeps its first 2000 characters and gets "..." appended.
std::string oneLine(const std::string& text) {
    std::string line;
    for (char c : text) line += (c == '\n' || c == '\r' || c == '\t') ? ' ' : c;
    if (line.size() > kLongestDetail) line = line.substr(0, kLongestDetail) + "...";
    return line;
}

// For a begin line only result.name is set; for an end line the whole result is the one the child
// sent.
struct Marker {
    bool begin = false;
    CheckResult result;
};

// "@@modhost-validate begin NAME", or "@@modhost-validate end " and the result as checkJson
// writes it. The child times the check itself: the pipe may bring both markers at once.
bool readMarker(const std::string& line, Marker& marker) {
    const std::string begin = std::string(kMarker) + " begin ";
    const std::string end = std::string(kMarker) + " end ";
    if (line.starts_with(begin)) {
        marker.begin = true;
        marker.result.name = line.substr(begin.size());
        return true;
    }
    if (!line.starts_with(end)) return false;
    // An end line whose JSON does not parse counts as no marker, so the runner goes on waiting as
    // if the line never came.
    const std::optional<CheckResult> result = readCheckJson(std::string_view(line).substr(end.size()));
    if (!result) return false;
    marker.begin = false;
    marker.result = *result;
    return true;
}

// What one child process got through: the checks it finished and, when it died or overran,
// the check it was on.
struct Attempt {
    std::vector<CheckResult> finished;
    std::optional<CheckResult> interrupted;
};

// The batch order given here is the order in which the parent expects the markers.
std::string joinNames(std::span<const CheckDefinition* const> checks) {
    std::string names;
    for (const CheckDefinition* check : checks) {
        if (!names.empty()) names += ',';
        names += check->name;
    }
    return names;
}

// Takes the whole lines off the front of `pending`.
std::vector<std::string> wholeLines(std::string& pending) {
    std::vector<std::string> lines;
    // A partial last line stays in `pending` until a later read completes it.
    for (std::size_t end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
        std::string line = pending.substr(0, end);
        pending.erase(0, end + 1);
        // Drops a carriage return before the newline, so CRLF lines still match the marker
        // prefixes.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
    }
    return lines;
}

// Each check's result goes to `finished` as it comes, which answers false to stop the child.
Attempt runChild(std::span<const CheckDefinition* const> batch, const IsolatedRun& run,
                 const std::function<bool(const CheckResult&)>& finished) {
    std::vector<std::string> arguments = run.commandPrefix;
    arguments.push_back(kRunChecksArgument);
    arguments.push_back(joinNames(batch));
    ChildProcess child(run.program, arguments, {}, kResultChannelArgument);

    Attempt attempt;
    std::string pending;
    std::string results;
    // The last non-empty lines the module printed, quoted in a crash detail.
    std::deque<std::string> said;
    // True between a begin marker and its end marker; it decides whether a crash or timeout is
    // described as inside the check or before it began.
    bool running = false;
    bool toldStillRunning = false;
    Clock::time_point began = Clock::now();
    // Until the first begin marker the child has startSeconds. Each begin moves the deadline to
    // timeoutSeconds from then, and each end moves it back to startSeconds for the next check.
    Clock::time_point deadline = began + std::chrono::seconds(run.startSeconds);
    // The next unfinished check; it is only called while fewer checks than the batch holds are
    // finished.
    const auto current = [&]() -> const CheckDefinition& { return *batch[attempt.finished.size()]; };
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        // Waits until the deadline or one read slice, whichever comes first; a deadline already
        // past gives a wait of zero.
        const bool alive = child.read(pending, results, static_cast<int>(std::min<long long>(
                                                            std::max<long long>(left, 0), kReadSliceMilliseconds)));
        // Verdicts come only from the result channel; what the module prints is kept for a crash.
        for (const std::string& line : wholeLines(results)) {
            Marker marker;
            // Non-markers, markers after the whole batch and markers naming another check are
            // ignored, so markers are accepted strictly in batch order.
            if (!readMarker(line, marker) || attempt.finished.size() == batch.size() ||
                marker.result.name != current().name) {
                continue;
            }
            if (marker.begin) {
                running = true;
                toldStillRunning = false;
                began = Clock::now();
                deadline = began + std::chrono::seconds(run.timeoutSeconds);
                // Clearing `said` here means a crash detail quotes only output printed during the
                // current check.
                said.clear();
            } else {
                running = false;
                attempt.finished.push_back(marker.result);
                if (!finished(marker.result)) return attempt; // the child is killed on the way out
                began = Clock::now();
                deadline = began + std::chrono::seconds(run.startSeconds);
            }
        }
        for (std::string& line : wholeLines(pending)) {
            if (!line.empty()) said.push_back(std::move(line));
            // With two lines kept, a third non-empty line pushes out the oldest.
            if (said.size() > kOutputLinesKept) said.pop_front();
        }
        if (attempt.finished.size() == batch.size()) return attempt; // the child ends by itself
        // This fires at most once per check, because only the next begin marker resets
        // toldStillRunning.
        if (running && !toldStillRunning && run.stillRunning &&
            Clock::now() - began >= std::chrono::seconds(kStillRunningSeconds)) {
            toldStillRunning = true;
            run.stillRunning(current().name);
        }
        // The child ended and all its output was read before the batch finished; the check it was
        // on, or was about to begin, gets CRASH.
        if (!alive) {
            // An unfinished last line still counts as the child's last output.
            if (!pending.empty()) said.push_back(pending);
            const ChildExit exit = child.wait();
            std::string detail =
                running ? exit.description : "before the check began, the process " + exit.description;
            if (!said.empty()) detail += "; its last output: " + said.back();
            attempt.interrupted =
                CheckResult{current().name, Verdict::Crash, oneLine(detail), millisecondsSince(began)};
            return attempt;
        }
        if (Clock::now() >= deadline) {
            // The child is killed and waited for before the TIMEOUT is reported.
            child.kill();
            child.wait();
            const std::string detail = running
                                           ? "no result within " + std::to_string(run.timeoutSeconds) + " s"
                                           : "the check process did not begin the check within " +
                                                 std::to_string(run.startSeconds) + " s";
            attempt.interrupted =
                CheckResult{current().name, Verdict::Timeout, detail, millisecondsSince(began)};
            return attempt;
        }
    }
}
} // namespace

// A normal return gives PASS with the context's notes as detail; CheckSkipped gives a plain SKIP;
// CheckBlocked gives a SKIP with blockedBy set; any other exception gives FAIL.
CheckResult runCheckHere(const CheckDefinition& check, const std::string& libraryPath, std::uint64_t seed,
                         bool strict) {
    CheckResult result;
    result.name = check.name;
    const Clock::time_point start = Clock::now();
    try {
        CheckContext context(libraryPath, seed, check.name, strict);
        check.run(context);
        result.verdict = Verdict::Pass;
        result.detail = context.noteText();
    } catch (const CheckSkipped& skipped) {
        result.verdict = Verdict::Skip;
        result.detail = skipped.what();
    } catch (const CheckBlocked& blocked) {
        result.verdict = Verdict::Skip;
        result.detail = blocked.what();
        result.blockedBy = blocked.prerequisite;
    } catch (const std::exception& error) {
        result.verdict = Verdict::Fail;
        result.detail = error.what();
    } catch (...) {
        result.verdict = Verdict::Fail;
        result.detail = "the check ended with an exception of an unknown type";
    }
    // Applies to every verdict, because the detail must travel as part of one marker line.
    result.detail = oneLine(result.detail);
    result.milliseconds = millisecondsSince(start);
    return result;
}

int runChecksAsChild(std::span<const CheckDefinition* const> checks, const std::string& libraryPath,
                     std::uint64_t seed, const std::function<bool(const std::string&)>& write, bool strict) {
    for (const CheckDefinition* check : checks) {
        // What the module printed goes out before the check's end is known.
        std::fflush(stdout);
        // A false write means the parent has gone; status 1 ends the child without running the
        // remaining checks.
        if (!write(std::string(kMarker) + " begin " + check->name + "\n")) return 1;
        const CheckResult result = runCheckHere(*check, libraryPath, seed, strict);
        // Flushed again so the check's own output comes out before its end marker.
        std::fflush(stdout);
        if (!write(std::string(kMarker) + " end " + checkJson(result, seed) + "\n")) return 1;
    }
    return 0;
}

std::optional<CheckResult> skipForPrerequisite(const CheckDefinition& check,
                                               std::span<const CheckResult> earlier) {
    // Prerequisites are tried in their listed order, each against its first matching earlier
    // result. A prerequisite that passed, failed or was a plain SKIP does not block, and one not
    // present in `earlier` does not block either.
    for (const std::string_view prerequisite : prerequisitesOf(check)) {
        for (const CheckResult& found : earlier) {
            if (found.name != prerequisite) continue;
            // Because blockedBy is set, couldNotRun is true for this SKIP, so checks that depend
            // on this one are skipped in turn.
            CheckResult skipped{check.name, Verdict::Skip, "", 0, found.name};
            if (found.verdict == Verdict::Crash) {
                skipped.detail = "needs " + found.name + ", which crashed";
            } else if (found.verdict == Verdict::Timeout) {
                skipped.detail = "needs " + found.name + ", which timed out";
            } else if (couldNotRun(found)) {
                // Named after the check that found the fault, not the one in between.
                skipped.detail = found.detail;
                // Example: c needs b, and b was blocked by a; then c copies b's detail, and its
                // blockedBy names a.
                skipped.blockedBy = found.blockedBy;
            } else {
                continue;
            }
            return skipped;
        }
    }
    return std::nullopt;
}

std::vector<CheckResult> runChecksIsolated(std::span<const CheckDefinition* const> checks,
                                           const IsolatedRun& run,
                                           const std::function<bool(const CheckResult&)>& done) {
    std::vector<CheckResult> results; // in check order, as far as every check before is known
    // One slot per check, in check order; slots may be filled out of order.
    std::vector<std::optional<CheckResult>> known(checks.size());
    // Hands `done` every filled slot from the front, stopping at the first gap. With slots 0, 1
    // and 3 filled, 0 and 1 go out and 3 waits for 2. Answers false once `done` asks to stop.
    const auto passOnKnown = [&] {
        while (results.size() < known.size() && known[results.size()]) {
            results.push_back(*known[results.size()]);
            if (!done(results.back())) return false;
        }
        return true;
    };
    for (;;) {
        // Every check not yet run, less those whose prerequisite crashed, hung or could not run.
        std::vector<const CheckDefinition*> batch;
        std::vector<std::size_t> positions;
        std::vector<CheckResult> earlier;
        // `earlier` gathers known results in check order, so a SKIP decided in this pass already
        // blocks later checks in the same pass.
        for (std::size_t i = 0; i < checks.size(); ++i) {
            if (!known[i]) {
                known[i] = skipForPrerequisite(*checks[i], earlier);
                if (!known[i]) {
                    batch.push_back(checks[i]);
                    positions.push_back(i);
                    continue;
                }
            }
            earlier.push_back(*known[i]);
        }
        // Known results are passed on first, so SKIPs decided in this pass reach `done` even when
        // the batch is empty.
        if (!passOnKnown() || batch.empty()) return results;

        // Each result is passed on as it comes, so that a run stopped from outside has said what it knew.
        bool stopped = false;
        // The n-th finished result belongs to the n-th batch entry, whose place in `checks` is
        // positions[n].
        std::size_t finishedSoFar = 0;
        const Attempt attempt = runChild(batch, run, [&](const CheckResult& result) {
            known[positions[finishedSoFar++]] = result;
            stopped = !passOnKnown();
            return !stopped;
        });
        if (stopped) return results;
        if (attempt.interrupted) {
            const std::size_t at = attempt.finished.size();
            CheckResult result = *attempt.interrupted;
            // A crash of the first check in a child already happened alone, so only later checks
            // are rerun.
            if (result.verdict == Verdict::Crash && at > 0) {
                // Not blamed for what earlier checks in the same process may have left behind.
                const Attempt alone =
                    runChild(std::span(batch).subspan(at, 1), run, [](const CheckResult&) { return true; });
                const CheckResult again = alone.finished.empty() ? *alone.interrupted : alone.finished.front();
                // A PASS or SKIP when run alone keeps the CRASH and adds a note; any other outcome
                // replaces the first result.
                if (again.verdict == Verdict::Pass || again.verdict == Verdict::Skip) {
                    result.detail += " (only after other checks ran in the same process; alone it gives " +
                                     std::string(verdictWord(again.verdict)) + ")";
                } else {
                    result = again;
                }
            }
            // Checks after the interrupted one stay unknown, so the next pass gives them to a
            // fresh child.
            known[positions[at]] = result;
        }
        // The loop ends once every check is known or `done` stops it.
        if (!passOnKnown()) return results;
    }
}

} // namespace host
