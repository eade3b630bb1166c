/*
 * Runs the validate program found in the test program's own directory, passing "validate" before
 * the caller's arguments, and gathers everything it prints together with how it ended. The output
 * is read in timed slices until the child reports no more, then the exit is collected and the text
 * is split into lines. readReport parses that output as JSON through parseJson and accepts it only
 * when every expected member has the right type; any mismatch records a gtest failure and yields
 * nothing, so a caller needs only to assert the optional.
 */
#include "ValidateRun.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "host/base/Platform.h"
#include "host/base/FilePath.h"
#include "host/validate/ChildProcess.h"

namespace validatetest {
namespace {
// Wait passed to each child.read call; the loop in runValidate repeats until read returns false.
constexpr int kReadMilliseconds = 100;

using nlohmann::json;

// A missing member and one of another type both give nothing, so callers treat them alike.
std::optional<std::string> textMember(const json& object, const char* name) {
    const auto member = object.find(name);
    if (member == object.end() || !member->is_string()) return std::nullopt;
    return member->get<std::string>();
}

// Integers and floating-point numbers alike are read as double.
std::optional<double> numberMember(const json& object, const char* name) {
    const auto member = object.find(name);
    if (member == object.end() || !member->is_number()) return std::nullopt;
    return member->get<double>();
}
} // namespace

ValidateRun runValidate(const std::vector<std::string>& arguments) {
    const std::string program = host::joinPath(host::executableDirectory(), VALIDATE_PROGRAM);
    std::vector<std::string> commandLine{"validate"};
    commandLine.insert(commandLine.end(), arguments.begin(), arguments.end());
    host::ChildProcess child(program, commandLine);
    ValidateRun run;
    // All output is drained before wait is called, so the exit status is taken only after read has
    // returned false.
    while (child.read(run.output, kReadMilliseconds)) {}
    const host::ChildExit exit = child.wait();
    run.exitStatus = exit.status;
    run.crashed = exit.crashed;
    // Example: "a\r\nb\n" gives lines "a" and "b"; a final line feed adds no empty line, because
    // start then equals the size, and empty output gives no lines.
    std::size_t start = 0;
    while (start < run.output.size()) {
        std::size_t end = run.output.find('\n', start);
        if (end == std::string::npos) end = run.output.size();
        std::string line = run.output.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        run.lines.push_back(line);
        start = end + 1;
    }
    return run;
}

std::optional<json> parseJson(std::string_view document, std::string* error) {
    try {
        // A malformed document throws parse_error, which becomes nothing plus the parser's
        // message.
        return json::parse(document);
    } catch (const json::parse_error& refused) {
        if (error != nullptr) *error = refused.what();
        return std::nullopt;
    }
}

std::optional<Report> readReport(const std::string& output) {
    std::string error;
    const std::optional<json> document = parseJson(output, &error);
    if (!document) {
        ADD_FAILURE() << "not well-formed JSON (" << error << "):\n" << output;
        return std::nullopt;
    }
    Report report;
    const auto checks = document->find("checks");
    const std::optional<std::string> library = textMember(*document, "library");
    const std::optional<double> seed = numberMember(*document, "seed");
    const std::optional<double> passed = numberMember(*document, "passed");
    const std::optional<double> failed = numberMember(*document, "failed");
    const std::optional<double> skipped = numberMember(*document, "skipped");
    const std::optional<double> couldNotRun = numberMember(*document, "couldNotRun");
    const std::optional<double> schemaVersion = numberMember(*document, "schemaVersion");
    // An absent schemaVersion compares unequal to 1.0 as an empty optional, so it is refused like
    // a wrong version.
    if (!document->is_object() || checks == document->end() || !checks->is_array() ||
        !library || !seed || !passed || !failed || !skipped || !couldNotRun || schemaVersion != 1.0) {
        ADD_FAILURE() << "the report lacks a member or has one of the wrong type:\n" << output;
        return std::nullopt;
    }
    report.library = *library;
    report.seed = *seed;
    // The counts arrive as doubles and are truncated to int.
    report.passed = static_cast<int>(*passed);
    report.failed = static_cast<int>(*failed);
    report.skipped = static_cast<int>(*skipped);
    report.couldNotRun = static_cast<int>(*couldNotRun);
    for (const json& check : *checks) {
        const std::optional<std::string> name = textMember(check, "name");
        const std::optional<std::string> verdict = textMember(check, "verdict");
        const std::optional<std::string> detail = textMember(check, "detail");
        const std::optional<double> milliseconds = numberMember(check, "milliseconds");
        const auto blockedBy = check.find("blockedBy");
        const bool blockedByFits = blockedBy != check.end() && (blockedBy->is_null() || blockedBy->is_string());
        // Each check's seed must equal the document's; a check with no seed gives nothing and
        // fails that comparison.
        if (!name || !verdict || !detail || !milliseconds || !blockedByFits || numberMember(check, "seed") != seed) {
            ADD_FAILURE() << "a check of the report lacks a member or has one of the wrong type:\n" << output;
            return std::nullopt;
        }
        // A null blocker is stored as an empty string.
        const std::string blocker = blockedBy->is_string() ? blockedBy->get<std::string>() : "";
        report.checks.push_back({*name, *verdict, *detail, blocker, *milliseconds});
    }
    return report;
}

} // namespace validatetest
