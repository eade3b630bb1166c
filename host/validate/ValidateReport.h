// How `modhost validate` writes its results: one line per check and a closing count, or one
// JSON document for tools.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "CheckResult.h"

namespace host {

struct ResultCounts {
    int passed = 0;
    int failed = 0; // FAIL, CRASH and TIMEOUT
    int skipped = 0;
};

ResultCounts countResults(std::span<const CheckResult> results);

// "PASS     exports.entry-points", "FAIL     pins.records (seed 42): pin 3 has no name".
std::string resultLine(const CheckResult& result, std::uint64_t seed);
// "22 passed, 1 failed", with ", 2 skipped" when any were.
std::string countsLine(const ResultCounts& counts);
// {"library": ..., "seed": ..., "checks": [{"name", "verdict", "detail", "milliseconds"}...],
//  "passed": ..., "failed": ..., "skipped": ...}
std::string jsonReport(const std::string& library, std::uint64_t seed, std::span<const CheckResult> results);

} // namespace host
