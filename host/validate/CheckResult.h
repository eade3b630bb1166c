// The outcome of one validator check.
#pragma once

#include <string>
#include <utility>

namespace host {

enum class Verdict { Pass, Fail, Crash, Timeout, Skip };

struct CheckResult {
    CheckResult() = default;
    CheckResult(std::string checkName, Verdict checkVerdict, std::string checkDetail, double took = 0,
                std::string prerequisite = {})
        : name(std::move(checkName)), verdict(checkVerdict), detail(std::move(checkDetail)), milliseconds(took),
          blockedBy(std::move(prerequisite)) {}

    std::string name;
    Verdict verdict = Verdict::Pass;
    std::string detail; // one line; why it failed or was skipped, or what was seen
    double milliseconds = 0; // how long the check took, to the microsecond
    // For a SKIP: the check that reports why this one could not run (its prerequisite failed,
    // crashed or timed out). Empty when the check ran, or does not apply to this library.
    std::string blockedBy;
};

// "PASS", "FAIL", "CRASH", "TIMEOUT", "SKIP".
const char* verdictWord(Verdict verdict);
// Inverse of verdictWord; false for any other word.
bool verdictFromWord(const std::string& word, Verdict& verdict);
// Counts against the run: FAIL, CRASH and TIMEOUT.
inline bool isFailure(Verdict verdict) {
    return verdict == Verdict::Fail || verdict == Verdict::Crash || verdict == Verdict::Timeout;
}
// A SKIP because the library is broken in something the check needs, as opposed to a check
// that does not apply (no user-interface side, no audio pins). A run with such a check did
// not test what was asked, so it does not pass.
inline bool couldNotRun(const CheckResult& result) {
    return result.verdict == Verdict::Skip && !result.blockedBy.empty();
}

} // namespace host
