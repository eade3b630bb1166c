/*
 * Maps each Verdict to its output word and back through one shared table of five entries, so both
 * directions agree; each function scans the entries in order.
 */
#include "CheckResult.h"

namespace host {
namespace {
struct VerdictWord {
    Verdict verdict;
    const char* word;
};
constexpr VerdictWord kWords[] = {{Verdict::Pass, "PASS"},
                                  {Verdict::Fail, "FAIL"},
                                  {Verdict::Crash, "CRASH"},
                                  {Verdict::Timeout, "TIMEOUT"},
                                  {Verdict::Skip, "SKIP"}};
} // namespace

const char* verdictWord(Verdict verdict) {
    for (const VerdictWord& entry : kWords) {
        if (entry.verdict == verdict) return entry.word;
    }
    // Reached only for a value missing from the table, which is then reported as a failure rather
    // than as no word.
    return "FAIL";
}

bool verdictFromWord(const std::string& word, Verdict& verdict) {
    for (const VerdictWord& entry : kWords) {
        if (word == entry.word) {
            verdict = entry.verdict;
            return true;
        }
    }
    return false;
}

} // namespace host
