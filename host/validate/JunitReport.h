// The results of `modhost validate` as JUnit XML, the format CI systems show as test results:
// one test suite per round of checks (named by the library and the round's seed), one test case
// per check with its time; a FAIL, CRASH or TIMEOUT is a <failure> carrying the verdict, the
// seed and what was seen, a SKIP is <skipped> with its reason.
#pragma once

#include <string>

#include "ValidateReport.h"

namespace host {

std::string junitReport(const std::string& library, std::span<const ValidationRound> rounds);

} // namespace host
