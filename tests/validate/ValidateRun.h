// Runs the validate program (modhost_validate_cli, beside the test program) and keeps what it
// printed, standard output and error together, and how it ended.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "JsonReader.h"

namespace validatetest {

struct ValidateRun {
    int exitStatus = -1;
    bool crashed = false;
    std::string output;
    std::vector<std::string> lines; // output split at line feeds, carriage returns removed
};

ValidateRun runValidate(const std::vector<std::string>& arguments);

// One check of a --json report.
struct ReportedCheck {
    std::string name;
    std::string verdict;
    std::string detail;
    std::string blockedBy; // empty for null
    double milliseconds;
};

struct Report {
    std::string library;
    double seed = 0;
    std::vector<ReportedCheck> checks;
    int passed = -1;
    int failed = -1;
    int skipped = -1;
    int couldNotRun = -1;
};

// The report of a --json run; nothing (and a test failure) when the output is not the
// well-formed document of the expected shape (schema version 1, every check with the run's seed).
std::optional<Report> readReport(const std::string& output);

} // namespace validatetest
