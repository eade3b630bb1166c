// The outcome of one validator check.
#pragma once

#include <string>

namespace host {

enum class Verdict { Pass, Fail, Crash, Timeout, Skip };

struct CheckResult {
    std::string name;
    Verdict verdict = Verdict::Pass;
    std::string detail; // one line; why it failed or was skipped, or what was seen
    long milliseconds = 0;
};

// "PASS", "FAIL", "CRASH", "TIMEOUT", "SKIP".
const char* verdictWord(Verdict verdict);
// Inverse of verdictWord; false for any other word.
bool verdictFromWord(const std::string& word, Verdict& verdict);
// Counts against the run: FAIL, CRASH and TIMEOUT.
inline bool isFailure(Verdict verdict) {
    return verdict == Verdict::Fail || verdict == Verdict::Crash || verdict == Verdict::Timeout;
}

} // namespace host
