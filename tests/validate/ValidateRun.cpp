#include "ValidateRun.h"

#include <gtest/gtest.h>

#include "host/base/Platform.h"
#include "host/base/FilePath.h"
#include "host/validate/ChildProcess.h"

namespace validatetest {
namespace {
constexpr int kReadMilliseconds = 100;

std::optional<std::string> textMember(const Json& object, const char* name) {
    const Json* member = object.find(name);
    if (member == nullptr || member->type != Json::Type::String) return std::nullopt;
    return member->text;
}

std::optional<double> numberMember(const Json& object, const char* name) {
    const Json* member = object.find(name);
    if (member == nullptr || member->type != Json::Type::Number) return std::nullopt;
    return member->number;
}
} // namespace

ValidateRun runValidate(const std::vector<std::string>& arguments) {
    const std::string program = host::joinPath(host::executableDirectory(), VALIDATE_PROGRAM);
    std::vector<std::string> commandLine{"validate"};
    commandLine.insert(commandLine.end(), arguments.begin(), arguments.end());
    host::ChildProcess child(program, commandLine);
    ValidateRun run;
    while (child.read(run.output, kReadMilliseconds)) {}
    const host::ChildExit exit = child.wait();
    run.exitStatus = exit.status;
    run.crashed = exit.crashed;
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

std::optional<Report> readReport(const std::string& output) {
    std::string error;
    const std::optional<Json> document = readJson(output, &error);
    if (!document) {
        ADD_FAILURE() << "not well-formed JSON (" << error << "):\n" << output;
        return std::nullopt;
    }
    Report report;
    const Json* checks = document->find("checks");
    const std::optional<std::string> library = textMember(*document, "library");
    const std::optional<double> seed = numberMember(*document, "seed");
    const std::optional<double> passed = numberMember(*document, "passed");
    const std::optional<double> failed = numberMember(*document, "failed");
    const std::optional<double> skipped = numberMember(*document, "skipped");
    const std::optional<double> couldNotRun = numberMember(*document, "couldNotRun");
    const std::optional<double> schemaVersion = numberMember(*document, "schemaVersion");
    if (document->type != Json::Type::Object || checks == nullptr || checks->type != Json::Type::Array ||
        !library || !seed || !passed || !failed || !skipped || !couldNotRun || schemaVersion != 1.0) {
        ADD_FAILURE() << "the report lacks a member or has one of the wrong type:\n" << output;
        return std::nullopt;
    }
    report.library = *library;
    report.seed = *seed;
    report.passed = static_cast<int>(*passed);
    report.failed = static_cast<int>(*failed);
    report.skipped = static_cast<int>(*skipped);
    report.couldNotRun = static_cast<int>(*couldNotRun);
    for (const Json& check : checks->items) {
        const std::optional<std::string> name = textMember(check, "name");
        const std::optional<std::string> verdict = textMember(check, "verdict");
        const std::optional<std::string> detail = textMember(check, "detail");
        const std::optional<double> milliseconds = numberMember(check, "milliseconds");
        const Json* blockedBy = check.find("blockedBy");
        const bool blockedByFits = blockedBy != nullptr && (blockedBy->type == Json::Type::Null ||
                                                            blockedBy->type == Json::Type::String);
        if (!name || !verdict || !detail || !milliseconds || !blockedByFits || numberMember(check, "seed") != seed) {
            ADD_FAILURE() << "a check of the report lacks a member or has one of the wrong type:\n" << output;
            return std::nullopt;
        }
        report.checks.push_back({*name, *verdict, *detail, blockedBy->text, *milliseconds});
    }
    return report;
}

} // namespace validatetest
