/*
 * Builds one JUnit XML document as a string. A first pass over all rounds sums the tests,
 * failures, skips and time for the root testsuites element. A second pass writes one testsuite per
 * round, carrying its seed as a property, with a testcase for each check result. Every attribute
 * and the failure text pass through xmlSafe.
 */
#include "JunitReport.h"

#include <cstdio>

#include "host/base/SafeText.h"

namespace host {
namespace {
// Results carry milliseconds and JUnit wants seconds: for example, 1234.5 ms becomes "1.234500".
std::string seconds(double milliseconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6f", milliseconds / 1000.0);
    return text;
}

// The leading space lets attributes be concatenated straight after a tag name or after one
// another.
std::string attribute(const char* name, const std::string& value) {
    return std::string(" ") + name + "=\"" + xmlSafe(value) + "\"";
}

// "exports" of "exports.entry-points": CI systems group test cases by class name.
std::string group(const std::string& checkName) { return checkName.substr(0, checkName.find('.')); }

double totalMilliseconds(std::span<const CheckResult> results) {
    double total = 0;
    for (const CheckResult& result : results) total += result.milliseconds;
    return total;
}
} // namespace

std::string junitReport(const std::string& library, std::span<const ValidationRound> rounds) {
    int tests = 0;
    int failures = 0;
    int skipped = 0;
    double milliseconds = 0;
    // The totals must be known before the root element is written, so the rounds are counted once
    // here and again in the loop below.
    for (const ValidationRound& round : rounds) {
        const ResultCounts counts = countResults(round.results);
        // Every result counts as a test, skipped ones included; failures and skips are subsets of
        // this count.
        tests += static_cast<int>(round.results.size());
        failures += counts.failed;
        skipped += counts.skipped;
        milliseconds += totalMilliseconds(round.results);
    }
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites" +
                      attribute("name", "modhost validate " + library) + attribute("tests", std::to_string(tests)) +
                      attribute("failures", std::to_string(failures)) + attribute("skipped", std::to_string(skipped)) +
                      attribute("time", seconds(milliseconds)) + ">\n";
    for (const ValidationRound& round : rounds) {
        const ResultCounts counts = countResults(round.results);
        const std::string seed = std::to_string(round.seed);
        out += "  <testsuite" + attribute("name", library + " (seed " + seed + ")") +
               attribute("tests", std::to_string(round.results.size())) +
               attribute("failures", std::to_string(counts.failed)) +
               attribute("skipped", std::to_string(counts.skipped)) +
               attribute("time", seconds(totalMilliseconds(round.results))) + ">\n";
        out += "    <properties>\n      <property" + attribute("name", "seed") + attribute("value", seed) +
               "/>\n    </properties>\n";
        for (const CheckResult& result : round.results) {
            // The classname is the part of the check name before its first dot; a name without a
            // dot is its own group.
            out += "    <testcase" + attribute("classname", group(result.name)) + attribute("name", result.name) +
                   attribute("time", seconds(result.milliseconds));
            // A failing verdict gets a failure element whose message carries the verdict word and
            // the seed, so the round can be rerun.
            if (isFailure(result.verdict)) {
                const std::string message = std::string(verdictWord(result.verdict)) + " (seed " + seed + "): " +
                                            result.detail;
                // The same message goes into the message attribute and into the element's text.
                out += ">\n      <failure" + attribute("type", verdictWord(result.verdict)) +
                       attribute("message", message) + ">" + xmlSafe(message) + "</failure>\n    </testcase>\n";
            } else if (result.verdict == Verdict::Skip) {
                out += ">\n      <skipped" + attribute("message", result.detail) + "/>\n    </testcase>\n";
            } else {
                // A passing case has no child element, so the testcase tag closes itself.
                out += "/>\n";
            }
        }
        out += "  </testsuite>\n";
    }
    return out + "</testsuites>\n";
}

} // namespace host
