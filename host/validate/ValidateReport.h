// How `modhost validate` writes its results: one line per check and a closing count, or one
// JSON document for tools (its shape is in README.md here, as schemaVersion 1).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "CheckList.h"
#include "CheckResult.h"
#include "host/base/JsonWriter.h"

namespace host {

inline constexpr int kReportSchemaVersion = 1;

struct ResultCounts {
    int passed = 0;
    int failed = 0;      // FAIL, CRASH and TIMEOUT
    int skipped = 0;     // every SKIP
    int couldNotRun = 0; // the SKIPs among them that are not "does not apply"
};

ResultCounts countResults(std::span<const CheckResult> results);

// The selected checks run once with one seed; --repeat and --duration run more rounds.
struct ValidationRound {
    std::uint64_t seed = 0;
    std::vector<CheckResult> results;
};

// "PASS     exports.entry-points", "FAIL     pins.records (seed 42): pin 3 has no name",
// "SKIP     pins.records: could not run: needs exports.properties, which crashed"; texts a
// module gave are made safe for a terminal.
std::string resultLine(const CheckResult& result, std::uint64_t seed);
// Whether a result is one of the SKIPs of a library that does not load (or lacks an export):
// every check stands on exports.entry-points, so the text report says them in one line.
bool needsALoadableLibrary(const CheckResult& result);
// That one line for `skipped` (one or more such results, in run order): "SKIP     23 checks,
// exports.properties to state.threads: could not run: " and the first one's reason.
std::string skippedTogetherLine(std::span<const CheckResult> skipped, std::uint64_t seed);
// "22 passed, 1 failed", with ", 2 skipped" when any were, and " (2 could not run)" when
// any of those were.
std::string countsLine(const ResultCounts& counts);
// The one writer of a check's result: {"name", "verdict", "detail", "blockedBy",
// "milliseconds", "seed"}, an item of "checks" below.
void writeCheck(JsonWriter& json, const CheckResult& result, std::uint64_t seed);
// The same object on one line: what a child process sends its parent for each check.
std::string checkJson(const CheckResult& result, std::uint64_t seed);
// The result in such a line; none when the line is not one.
std::optional<CheckResult> readCheckJson(std::string_view line);
// {"schemaVersion", "library", "seed", "checks": [{"name", "verdict", "detail", "blockedBy",
//  "milliseconds", "seed"}...], "passed", "failed", "skipped", "couldNotRun"}
std::string jsonReport(const std::string& library, std::uint64_t seed, std::span<const CheckResult> results);
// The same for several rounds: "seed" is the first round's, "rounds" says how many there were,
// and "checks" holds every check of every round, each with its round's "seed"; the counts are
// over all of them.
std::string jsonReport(const std::string& library, std::span<const ValidationRound> rounds);
// {"schemaVersion", "checks": [{"name", "description", "prerequisites": [...]}...]}
std::string jsonCheckList(std::span<const CheckDefinition> checks);

} // namespace host
