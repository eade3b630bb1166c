// The command line of one subcommand: the options it takes, the parsed arguments, its --help
// text, and the one place where errors become a sentence on standard error and an exit code.
#pragma once

#include <exception>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "CommandIo.h"
#include "ExitCode.h"
#include "host/loader/HostError.h"
#include "host/base/SafeText.h"
#include "UsageError.h"

namespace host {

struct OptionSyntax {
    std::string_view name;      // "--out"
    std::string_view valueName; // "FILE"; empty for an option that takes no value
    std::string_view help;      // one line
    bool repeatable = false;
    bool hidden = false;        // for the program itself (child processes); not in --help
};

struct CommandSyntax {
    std::string_view name;     // "render"
    std::string_view synopsis; // what follows "modhost " in the usage line
    std::string_view summary;  // one line: what the subcommand does
    std::vector<OptionSyntax> options;
    std::string_view positionalName; // "LIBRARY", for messages
    int minPositionals = 0;
    int maxPositionals = 0; // -1: any number
    std::string_view details; // paragraphs printed after the options; may be empty
};

class ParsedArguments {
public:
    const std::vector<std::string>& positionals() const { return positional; }
    bool has(std::string_view option) const;
    // The value given last, if the option was given.
    std::optional<std::string> value(std::string_view option) const;
    // Every value given, in command-line order.
    std::vector<std::string> values(std::string_view option) const;
    bool helpRequested() const { return help; }

private:
    friend ParsedArguments parseArguments(const CommandSyntax&, std::span<const std::string>);
    std::vector<std::string> positional;
    std::vector<std::pair<std::string, std::string>> given; // option, value ("" for a flag)
    bool help = false;
};

// "--name VALUE", "--name=VALUE" and flags; "-h"/"--help" anywhere asks for help and wins over
// every other mistake; "--" ends the options; "-2.5" is a number, not an option. Throws
// UsageError.
ParsedArguments parseArguments(const CommandSyntax& syntax, std::span<const std::string> arguments);

// The usage line, the summary, the options and the details.
std::string helpText(const CommandSyntax& syntax);

// An option's value as a whole number from `low` to `high`, else a UsageError that shows how
// to write it (`example` when given, otherwise 256 within the bounds).
int wholeNumberOption(std::string_view option, const std::string& text, int low, int high,
                      std::optional<int> example = std::nullopt);
// --range LOW:HIGH as two finite numbers, of the type the values end up in (float or double);
// with `increasing`, LOW below HIGH.
template <class Number>
std::pair<Number, Number> rangeOption(const std::string& text, bool increasing);

// The name a typing slip of `typed` most likely meant: at most two edits away, else none.
std::optional<std::string_view> closestName(std::string_view typed, std::span<const std::string_view> names);

// Runs `body` (which returns an exit code) and turns what it throws into one line
// "modhost: <sentence>" on `err` and the matching exit code.
template <class Body>
int reportErrors(TextOut err, Body&& body) {
    try {
        return std::forward<Body>(body)();
    } catch (const UsageError& error) {
        err << "modhost: " << oneLine(error.what()) << '\n';
        return kExitUsage;
    } catch (const std::exception& error) {
        err << "modhost: " << oneLine(error.what()) << '\n';
        return kExitFailure;
    }
}

// What every subcommand does first: parses `arguments`, answers --help on `io.out`, or else
// runs `body(parsed)`; errors are reported as by reportErrors.
template <class Body>
int runCommand(const CommandSyntax& syntax, std::span<const std::string> arguments, const CommandIo& io,
               Body&& body) {
    const int code = reportErrors(io.err, [&]() -> int {
        const ParsedArguments parsed = parseArguments(syntax, arguments);
        if (parsed.helpRequested()) {
            io.out << helpText(syntax);
            return kExitOk;
        }
        return std::forward<Body>(body)(parsed);
    });
    io.flush();
    return code;
}

} // namespace host
