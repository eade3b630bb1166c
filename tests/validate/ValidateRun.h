// Runs the validate program (modhost_validate_cli, beside the test program) and keeps what it
// printed, standard output and error together, and how it ended.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// The document, or nothing with `error` saying where nlohmann's parser stopped. The parser is
// strict: trailing commas, bad escapes, raw control characters and bytes that are not UTF-8 are
// all refused, so a document it takes is one any other reader takes too.
std::optional<nlohmann::json> parseJson(std::string_view document, std::string* error = nullptr);

// The report of a --json run; nothing (and a test failure) when the output is not the
// well-formed document of the expected shape (schema version 1, every check with the run's seed).
std::optional<Report> readReport(const std::string& output);

} // namespace validatetest
