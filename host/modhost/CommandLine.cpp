/*
 * Parses one subcommand's arguments against its CommandSyntax and turns that syntax into --help
 * text. parseArguments makes two passes: the first only looks for -h or --help, so a help request
 * wins over any error, and the second sorts arguments into positionals and (name, value) pairs
 * that has, value and values then query. An unknown option becomes a UsageError that suggests the
 * nearest visible option name by edit distance. wholeNumberOption and rangeOption turn option text
 * into checked numbers and throw UsageError with a form to copy.
 */
#include "CommandLine.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <sstream>
#include <type_traits>

#include "host/base/NumberText.h"

namespace host {
namespace {
constexpr std::string_view kHelpLong = "--help";
constexpr std::string_view kHelpShort = "-h";
constexpr std::string_view kEndOfOptions = "--";
constexpr std::size_t kHelpColumn = 26; // where option descriptions start

// A leading "-" followed by a digit or a point is a negative number, never an option.
bool looksLikeOption(const std::string& argument) {
    // A lone "-" is shorter than two characters, so it counts as positional; "-2.5" and "-.5" are
    // positional too, while "-x" and "--" go on as options.
    if (argument.size() < 2 || argument[0] != '-') return false;
    const auto next = static_cast<unsigned char>(argument[1]);
    return !(std::isdigit(next) || next == '.');
}

// Levenshtein distance kept in one row: row[j] is the distance from the first i characters of a to
// the first j of b, and diagonal keeps the previous row's value at j-1 before it is overwritten.
// For example, "--otu" against "--out" gives 2, two substitutions.
std::size_t editDistance(std::string_view a, std::string_view b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            // Deletion, insertion or substitution, the last free when the two characters match.
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

std::string helpHint(const CommandSyntax& syntax) {
    return "run 'modhost " + std::string(syntax.name) + " --help' for the options";
}

UsageError unknownOption(const CommandSyntax& syntax, const std::string& option) {
    std::vector<std::string_view> names;
    // Hidden options are left out, so a suggestion never names an option that --help does not
    // list.
    for (const OptionSyntax& candidate : syntax.options) {
        if (!candidate.hidden) names.push_back(candidate.name);
    }
    std::string sentence = std::string(syntax.name) + " has no option '" + option + "'; ";
    // With no name within two edits, the message points at --help instead.
    if (const auto closest = closestName(option, names)) {
        return UsageError(sentence + "did you mean '" + std::string(*closest) + "'?");
    }
    return UsageError(sentence + helpHint(syntax));
}

const OptionSyntax* findOption(const CommandSyntax& syntax, std::string_view name) {
    for (const OptionSyntax& option : syntax.options) {
        if (option.name == name) return &option;
    }
    return nullptr;
}
} // namespace

int wholeNumberOption(std::string_view option, const std::string& text, int low, int high, std::optional<int> example) {
    const auto value = parseInteger(text);
    // Text that parseInteger rejects and a value outside [low, high] get the same message. Without
    // an example, 256 is clamped into the bounds: for 1 to 16 it shows 16, for 1000 to 2000 it
    // shows 1000.
    if (!value || *value < low || *value > high) {
        throw UsageError(std::string(option) + " \"" + text + "\" is not a whole number from " + std::to_string(low) +
                         " to " + std::to_string(high) + "; write it like " + std::string(option) + " " +
                         std::to_string(example.value_or(std::max(low, std::min(high, 256)))));
    }
    // The value lies between two ints here, so the narrowing keeps it.
    return static_cast<int>(*value);
}

template <class Number>
std::pair<Number, Number> rangeOption(const std::string& text, bool increasing) {
    std::optional<std::pair<Number, Number>> range;
    // The parser of the target type is used, so LOW and HIGH are compared as the type they end up
    // in.
    if constexpr (std::is_same_v<Number, float>) range = parseFloatRange(text);
    else range = parseDoubleRange(text);
    // Written as !(first < second), so equal bounds such as 2:2 fail when increasing is asked for.
    if (!range || (increasing && !(range->first < range->second))) {
        throw UsageError("--range \"" + text + "\" is not two numbers LOW:HIGH" +
                         (increasing ? " with LOW below HIGH" : "") + "; write it like --range -3:13");
    }
    return *range;
}

// The template is defined only in this file, so float and double are the only types callers can
// link against.
template std::pair<float, float> rangeOption<float>(const std::string&, bool);
template std::pair<double, double> rangeOption<double>(const std::string&, bool);

std::optional<std::string_view> closestName(std::string_view typed, std::span<const std::string_view> names) {
    std::optional<std::string_view> closest;
    std::size_t best = 3; // further than this is no longer a typing slip
    for (const std::string_view name : names) {
        const std::size_t distance = editDistance(typed, name);
        // Strictly less, starting from 3, keeps only distances 0 to 2; on a tie the earlier name
        // in names wins.
        if (distance < best) {
            best = distance;
            closest = name;
        }
    }
    return closest;
}

bool ParsedArguments::has(std::string_view option) const {
    return std::any_of(given.begin(), given.end(), [&](const auto& entry) { return entry.first == option; });
}

std::optional<std::string> ParsedArguments::value(std::string_view option) const {
    // Searches from the back, so for a repeated option "--set a --set b" gives b.
    for (auto entry = given.rbegin(); entry != given.rend(); ++entry) {
        if (entry->first == option) return entry->second;
    }
    return std::nullopt;
}

std::vector<std::string> ParsedArguments::values(std::string_view option) const {
    std::vector<std::string> found;
    for (const auto& [name, text] : given) {
        if (name == option) found.push_back(text);
    }
    return found;
}

ParsedArguments parseArguments(const CommandSyntax& syntax, std::span<const std::string> arguments) {
    ParsedArguments parsed;
    // Stops at "--" so a "-h" after it stays a positional; returns before any option is checked,
    // so "-h" after a misspelt option still shows help.
    for (const std::string& argument : arguments) {
        if (argument == kEndOfOptions) break;
        if (argument == kHelpLong || argument == kHelpShort) {
            parsed.help = true;
            return parsed;
        }
    }
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // After "--", and for text not shaped as an option (including negative numbers), the
        // argument is positional.
        if (optionsEnded || !looksLikeOption(argument)) {
            parsed.positional.push_back(argument);
            continue;
        }
        // "--" reaches here because its second character is '-', which looksLikeOption accepts.
        if (argument == kEndOfOptions) {
            optionsEnded = true;
            continue;
        }
        // Only the text before the first '=' is the name: "--set=a=b" gives the name --set and the
        // value a=b.
        const std::size_t equals = argument.find('=');
        const std::string name = argument.substr(0, equals);
        const OptionSyntax* option = findOption(syntax, name);
        if (option == nullptr) throw unknownOption(syntax, name);
        // Checked against what this loop has already stored, so the second occurrence is the one
        // reported.
        if (!option->repeatable && parsed.has(name)) {
            throw UsageError("option '" + name + "' is given twice; give it once (" + helpHint(syntax) + ")");
        }
        std::string value;
        if (option->valueName.empty()) {
            if (equals != std::string::npos) {
                throw UsageError("option '" + name + "' takes no value, but got '" + argument.substr(equals + 1) +
                                 "'; write just " + name);
            }
        } else if (equals != std::string::npos) {
            value = argument.substr(equals + 1);
        } else if (i + 1 < arguments.size()) {
            value = arguments[++i];
        } else {
            throw UsageError("option '" + name + "' needs a value; write " + name + " " +
                             std::string(option->valueName));
        }
        // A flag is stored with an empty value.
        parsed.given.emplace_back(name, std::move(value));
    }
    const int count = static_cast<int>(parsed.positional.size());
    if (count < syntax.minPositionals) {
        throw UsageError(std::string(syntax.name) + " needs a " + std::string(syntax.positionalName) +
                         "; run 'modhost " + std::string(syntax.synopsis) + "'");
    }
    // maxPositionals of -1 means any number. The first argument past the limit is named: with a
    // limit of 1 and positionals a, b, c, the message names b.
    if (syntax.maxPositionals >= 0 && count > syntax.maxPositionals) {
        const std::string& extra = parsed.positional[static_cast<std::size_t>(syntax.maxPositionals)];
        throw UsageError(std::string(syntax.name) + " does not know what to do with '" + extra +
                         "'; run 'modhost " + std::string(syntax.synopsis) + "' (" + helpHint(syntax) + ")");
    }
    return parsed;
}

std::string helpText(const CommandSyntax& syntax) {
    std::ostringstream out;
    out << "usage: modhost " << syntax.synopsis << "\n\n" << syntax.summary << "\n\noptions:\n";
    std::vector<OptionSyntax> shown = syntax.options;
    // --help is added to a copy, so it is listed last without being an option of every syntax.
    shown.push_back(OptionSyntax{kHelpLong, "", "show this help and exit"});
    for (const OptionSyntax& option : shown) {
        if (option.hidden) continue;
        std::string left = "  " + std::string(option.name);
        if (!option.valueName.empty()) left.append(" ").append(option.valueName);
        out << left;
        // A label that would leave fewer than two spaces before column 26 gets a line of its own.
        // For example, "  --out FILE" is 12 characters and is padded with 14 spaces, while a
        // 25-character label wraps.
        if (left.size() + 2 > kHelpColumn) {
            out << '\n' << std::string(kHelpColumn, ' ');
        } else {
            out << std::string(kHelpColumn - left.size(), ' ');
        }
        out << option.help;
        if (option.repeatable) out << " (repeatable)";
        out << '\n';
    }
    if (!syntax.details.empty()) out << '\n' << syntax.details;
    // A newline is added only when details lacks one, so the text ends with exactly one newline
    // either way.
    if (!syntax.details.empty() && syntax.details.back() != '\n') out << '\n';
    return out.str();
}

} // namespace host
