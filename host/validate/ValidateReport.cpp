#include "ValidateReport.h"

#include <cstdio>

namespace host {
namespace {
constexpr int kVerdictColumn = 9;

// Length of the UTF-8 sequence starting at `at`, or 0 when it is not one.
std::size_t utf8Length(const std::string& text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                               : lead >= 0xE0 && lead <= 0xEF ? 3
                               : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                              : 0;
    if (length == 0 || at + length > text.size()) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) return 0;
    }
    return length;
}

// A JSON string; bytes that are not UTF-8 (texts in a module's 8-bit code page) are read as
// Latin-1, so the document stays valid whatever the module said.
std::string jsonString(const std::string& text) {
    std::string out = "\"";
    char escaped[8];
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (const std::size_t length = utf8Length(text, i); length != 0) {
            out.append(text, i, length);
            i += length - 1;
        } else {
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        }
    }
    return out + "\"";
}
} // namespace

ResultCounts countResults(std::span<const CheckResult> results) {
    ResultCounts counts;
    for (const CheckResult& result : results) {
        if (result.verdict == Verdict::Pass) ++counts.passed;
        if (isFailure(result.verdict)) ++counts.failed;
        if (result.verdict == Verdict::Skip) ++counts.skipped;
    }
    return counts;
}

std::string resultLine(const CheckResult& result, std::uint64_t seed) {
    std::string line = verdictWord(result.verdict);
    line.resize(kVerdictColumn, ' ');
    line += result.name;
    if (isFailure(result.verdict)) line += " (seed " + std::to_string(seed) + ")";
    if (result.verdict != Verdict::Pass && !result.detail.empty()) line += ": " + result.detail;
    return line;
}

std::string countsLine(const ResultCounts& counts) {
    std::string line =
        std::to_string(counts.passed) + " passed, " + std::to_string(counts.failed) + " failed";
    if (counts.skipped > 0) line += ", " + std::to_string(counts.skipped) + " skipped";
    return line;
}

std::string jsonReport(const std::string& library, std::uint64_t seed, std::span<const CheckResult> results) {
    const ResultCounts counts = countResults(results);
    std::string out = "{\n  \"library\": " + jsonString(library) + ",\n  \"seed\": " + std::to_string(seed) +
                      ",\n  \"checks\": [";
    for (std::size_t i = 0; i < results.size(); ++i) {
        const CheckResult& result = results[i];
        out += i == 0 ? "\n" : ",\n";
        out += "    {\"name\": " + jsonString(result.name) +
               ", \"verdict\": " + jsonString(verdictWord(result.verdict)) +
               ", \"detail\": " + jsonString(result.detail) +
               ", \"milliseconds\": " + std::to_string(result.milliseconds) + "}";
    }
    out += results.empty() ? "],\n" : "\n  ],\n";
    out += "  \"passed\": " + std::to_string(counts.passed) +
           ",\n  \"failed\": " + std::to_string(counts.failed) +
           ",\n  \"skipped\": " + std::to_string(counts.skipped) + "\n}\n";
    return out;
}

} // namespace host
