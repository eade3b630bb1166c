/*
 * Turns check results into the text report's lines and counts and into JSON, and reads back the
 * one-line JSON of a single check. writeCheck is the only writer of a check object: checkJson
 * flattens its output to one line for a child to send, readCheckJson parses exactly that shape
 * back, and both jsonReport overloads emit every check through it inside a document that closes
 * with the counts from countResults.
 */
#include "ValidateReport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>

#include "host/base/JsonWriter.h"
#include "host/base/SafeText.h"

namespace host {
namespace {
// Width the verdict word is padded to so that names line up: "PASS" gets five spaces after it,
// "TIMEOUT" two.
constexpr int kVerdictColumn = 9;
} // namespace

// Each test is made on its own, so one result can add to more than one count: one that could not
// run is counted under couldNotRun and also under whatever its verdict counts as.
ResultCounts countResults(std::span<const CheckResult> results) {
    ResultCounts counts;
    for (const CheckResult& result : results) {
        if (result.verdict == Verdict::Pass) ++counts.passed;
        if (isFailure(result.verdict)) ++counts.failed;
        if (result.verdict == Verdict::Skip) ++counts.skipped;
        if (couldNotRun(result)) ++counts.couldNotRun;
    }
    return counts;
}

std::string resultLine(const CheckResult& result, std::uint64_t seed) {
    std::string line = verdictWord(result.verdict);
    line.resize(kVerdictColumn, ' ');
    line += terminalSafe(result.name, LineBreaks::Escaped);
    // Only failures carry the seed; a PASS line is just verdict and name, and any detail it has is
    // left out.
    if (isFailure(result.verdict)) line += " (seed " + std::to_string(seed) + ")";
    // A could-not-run result takes this branch whatever its verdict, and says so even when it has
    // no detail.
    if (couldNotRun(result)) {
        line += ": could not run";
        if (!result.detail.empty()) line += ": " + terminalSafe(result.detail, LineBreaks::Escaped);
    } else if (result.verdict != Verdict::Pass && !result.detail.empty()) {
        line += ": " + terminalSafe(result.detail, LineBreaks::Escaped);
    }
    return line;
}

bool needsALoadableLibrary(const CheckResult& result) {
    return couldNotRun(result) && result.blockedBy == "exports.entry-points";
}

std::string skippedTogetherLine(std::span<const CheckResult> skipped, std::uint64_t seed) {
    // A single result keeps its ordinary line; for more, the line names the first and last in the
    // order given and shows only the first one's reason.
    if (skipped.size() == 1) return resultLine(skipped.front(), seed);
    std::string line = verdictWord(Verdict::Skip);
    line.resize(kVerdictColumn, ' ');
    line += std::to_string(skipped.size()) + " checks, " + terminalSafe(skipped.front().name, LineBreaks::Escaped) +
            " to " + terminalSafe(skipped.back().name, LineBreaks::Escaped) + ": could not run";
    if (!skipped.front().detail.empty()) line += ": " + terminalSafe(skipped.front().detail, LineBreaks::Escaped);
    return line;
}

std::string countsLine(const ResultCounts& counts) {
    std::string line =
        std::to_string(counts.passed) + " passed, " + std::to_string(counts.failed) + " failed";
    if (counts.skipped > 0) line += ", " + std::to_string(counts.skipped) + " skipped";
    if (counts.couldNotRun > 0) line += " (" + std::to_string(counts.couldNotRun) + " could not run)";
    return line;
}

void writeCheck(JsonWriter& json, const CheckResult& result, std::uint64_t seed) {
    json.beginObject();
    json.key("name");
    json.value(result.name);
    json.key("verdict");
    json.value(verdictWord(result.verdict));
    json.key("detail");
    json.value(result.detail);
    json.key("blockedBy");
    // An empty blockedBy is written as null; milliseconds are rounded to three decimals, so
    // 12.34567 becomes 12.346.
    json.textOrNull(result.blockedBy.empty() ? std::nullopt : std::optional(result.blockedBy));
    json.key("milliseconds");
    json.value(std::round(result.milliseconds * 1000.0) / 1000.0);
    json.key("seed");
    json.value(seed);
    json.endObject();
}

std::string checkJson(const CheckResult& result, std::uint64_t seed) {
    std::ostringstream text;
    JsonWriter json(text);
    writeCheck(json, result, seed);
    // One line: the writer breaks lines only between values, never inside a text.
    std::string line = text.str();
    std::replace(line.begin(), line.end(), '\n', ' ');
    return line;
}

std::optional<CheckResult> readCheckJson(std::string_view line) {
    // Only what checkJson writes: one object of texts, numbers and null, texts escaped by
    // jsonString (\uXXXX below U+0100 only).
    std::map<std::string, std::string, std::less<>> fields;
    // Position in the line; every helper below advances it as it reads.
    std::size_t at = 0;
    // Spaces and commas are skipped alike, so the parser does not check that fields are separated
    // by commas.
    const auto skipBlanks = [&] {
        while (at < line.size() && (line[at] == ' ' || line[at] == ',')) ++at;
    };
    // Reads a quoted text starting at the current position into text, undoing escapes; false when
    // there is no opening quote or the line ends before the closing one, and on success the
    // position is left past the closing quote.
    const auto readText = [&](std::string& text) {
        if (at >= line.size() || line[at++] != '"') return false;
        while (at < line.size() && line[at] != '"') {
            char c = line[at++];
            if (c == '\\' && at < line.size()) {
                c = line[at++];
                if (c == 'u' && at + 4 <= line.size()) {
                    const unsigned code = static_cast<unsigned>(std::stoul(std::string(line.substr(at, 4)), nullptr, 16));
                    at += 4;
                    if (code >= 0x80) {
                        text += static_cast<char>(0xC0 | (code >> 6));
                        c = static_cast<char>(0x80 | (code & 0x3F));
                    } else {
                        c = static_cast<char>(code);
                    }
                } else if (c == 'n' || c == 'r' || c == 't') {
                    c = c == 'n' ? '\n' : c == 'r' ? '\r' : '\t';
                }
            }
            // Any other escaped character, such as a backslash or a quote, is kept as the
            // character after the backslash.
            text += c;
        }
        return at++ < line.size();
    };
    if (line.empty() || line[at++] != '{') return std::nullopt;
    for (skipBlanks(); at < line.size() && line[at] != '}'; skipBlanks()) {
        std::string key;
        if (!readText(key) || at + 1 >= line.size() || line[at] != ':') return std::nullopt;
        // Steps over the colon and the one character after it, to the first character of the
        // value.
        at += 2;
        std::string& value = fields[key];
        if (line[at] == '"') {
            if (!readText(value)) return std::nullopt;
        } else {
            // A number or null runs up to the next comma or closing brace; null is stored as an
            // empty text, so a null blockedBy reads back as empty.
            const std::size_t end = line.find_first_of(",}", at);
            if (end == std::string_view::npos) return std::nullopt;
            value = line.substr(at, end - at);
            if (value == "null") value.clear();
            at = end;
        }
    }
    CheckResult result;
    // Only a name and a readable verdict are required; any other missing field reads as an empty
    // text, which strtod turns into 0 milliseconds. The seed is parsed but not kept in the result.
    if (!fields.contains("name") || !verdictFromWord(fields["verdict"], result.verdict)) return std::nullopt;
    result.name = fields["name"];
    result.detail = fields["detail"];
    result.blockedBy = fields["blockedBy"];
    result.milliseconds = std::strtod(fields["milliseconds"].c_str(), nullptr);
    return result;
}

std::string jsonReport(const std::string& library, std::uint64_t seed, std::span<const CheckResult> results) {
    // Wraps the results as a single round and hands them to the several-round writer, so both
    // documents have one shape.
    const ValidationRound round{seed, std::vector<CheckResult>(results.begin(), results.end())};
    return jsonReport(library, std::span<const ValidationRound>(&round, 1));
}

std::string jsonReport(const std::string& library, std::span<const ValidationRound> rounds) {
    std::vector<CheckResult> all;
    for (const ValidationRound& round : rounds) all.insert(all.end(), round.results.begin(), round.results.end());
    const ResultCounts counts = countResults(all);
    std::ostringstream text;
    JsonWriter json(text);
    json.beginObject();
    json.key("schemaVersion");
    json.value(kReportSchemaVersion);
    json.key("library");
    json.value(library);
    json.key("seed");
    // With no rounds, seed is 0, rounds is 0 and checks is empty.
    json.value(rounds.empty() ? std::uint64_t{0} : rounds.front().seed);
    json.key("rounds");
    json.value(static_cast<std::int64_t>(rounds.size()));
    json.key("checks");
    json.beginArray();
    for (const ValidationRound& round : rounds) {
        for (const CheckResult& result : round.results) writeCheck(json, result, round.seed);
    }
    json.endArray();
    // The four counts close the object after checks, in this order.
    for (const auto& [name, count] : {std::pair{"passed", counts.passed}, std::pair{"failed", counts.failed},
                                      std::pair{"skipped", counts.skipped}, std::pair{"couldNotRun", counts.couldNotRun}}) {
        json.key(name);
        json.value(count);
    }
    json.endObject();
    json.finish();
    return text.str();
}

std::string jsonCheckList(std::span<const CheckDefinition> checks) {
    std::ostringstream text;
    JsonWriter json(text);
    json.beginObject();
    json.key("schemaVersion");
    json.value(kReportSchemaVersion);
    json.key("checks");
    json.beginArray();
    for (const CheckDefinition& check : checks) {
        json.beginObject();
        json.key("name");
        json.value(check.name);
        json.key("description");
        json.value(check.description);
        json.key("prerequisites");
        json.beginArray();
        // Besides the fields the header lists, each item also carries the check's level.
        for (const std::string_view prerequisite : prerequisitesOf(check)) json.value(prerequisite);
        json.endArray();
        json.key("level");
        json.value(check.level);
        json.endObject();
    }
    json.endArray();
    json.endObject();
    json.finish();
    return text.str();
}

} // namespace host
