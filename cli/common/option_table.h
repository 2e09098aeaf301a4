// A tool's options as one table: each row gives the parser its name, argument and handler, --help
// its text, and the shell completions their hint, so that none of the three can miss an option.
#pragma once

#include <getopt.h>

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

enum class ParseOutcome { Run, Help, Version, Usage };

// What a shell offers for an option's value or for an operand.
enum class Completion {
    Nothing,     // a free value (seconds, a count)
    Directory,
    File,
    Interface,   // every network interface
    ScanTarget,  // interfaces that have neighbours: all but loopback ones
    Host,
    Words,       // the row's words
};

struct OptionInfo {
    const char* name = nullptr;  // the long form without "--"; nullptr: none
    char letter = 0;             // the short form; 0: none
    const char* argument = nullptr;  // the value's name in --help; nullptr: the option takes none
    const char* help = "";
    Completion completion = Completion::Nothing;
    const char* words = "";  // Completion::Words: the values, split by spaces
};

// What a handler makes of its option: go on, stop with --help or --version, or refuse.
struct Taken {
    ParseOutcome outcome = ParseOutcome::Run;
    std::string error;
};

[[nodiscard]] inline Taken taken()
{
    return {};
}
[[nodiscard]] inline Taken refused(std::string error)
{
    return {ParseOutcome::Usage, std::move(error)};
}

// The handler of an option without a value that only sets one of O's flags.
template <class O, bool O::*flag, bool value = true>
[[nodiscard]] Taken setFlag(O& options, std::string_view)
{
    options.*flag = value;
    return taken();
}

template <class O>
struct Option {
    OptionInfo info;
    Taken (*take)(O& options, std::string_view value);
};

// The words of --help and of the completions that are not options.
struct CommandText {
    const char* program;
    const char* synopsis;     // the "Usage:" lines and what the tool does
    const char* epilogue;     // after the options: the exit status
    const char* operand;      // the operands' name ("HOST")
    Completion operandCompletion;
};

// The table without its handlers: what --help and the completions are made from.
struct CommandTable {
    CommandText text;
    std::vector<OptionInfo> options;
};

template <class O>
[[nodiscard]] CommandTable describe(const CommandText& text, std::span<const Option<O>> options)
{
    CommandTable table{text, {}};
    for (const Option<O>& option : options)
        table.options.push_back(option.info);
    return table;
}

// The text of --help, no line wider than kHelpWidth columns.
inline constexpr std::size_t kHelpWidth = 79;
[[nodiscard]] std::string helpText(const CommandTable& table);

// getopt_long over a table's rows: the row of each option given, in order, and its value.
class OptionScanner {
public:
    OptionScanner(std::span<const OptionInfo> rows, int argc, char** argv);

    enum class Step { Option, End, Refused };
    // Option: row and value (empty without one) set; Refused: error says why, in words.
    [[nodiscard]] Step next(std::size_t& row, std::string_view& value, std::string& error);
    // The first operand, once next() gave End.
    [[nodiscard]] int firstOperand() const;

private:
    [[nodiscard]] std::string refusal() const;

    std::span<const OptionInfo> rows_;
    int argc_;
    char** argv_;
    std::string letters_;
    std::vector<option> longOptions_;
};

template <class O>
struct CommandLine {
    std::span<const Option<O>> options;
    Taken (*operand)(O& options, std::string_view value);
    // The options' combination, once all are read: the first conflict found, in words.
    std::optional<std::string> (*check)(const O& options);
};

template <class O>
struct Parsed {
    ParseOutcome outcome = ParseOutcome::Run;
    O options;
    std::string error;  // for Usage: what was wrong, in words
};

// Every option and operand in turn; the first refusal ends the parse and is the answer.
template <class O>
[[nodiscard]] Parsed<O> parse(const CommandLine<O>& line, O options, int argc, char** argv)
{
    Parsed<O> parsed{ParseOutcome::Run, std::move(options), {}};
    std::vector<OptionInfo> rows;
    for (const Option<O>& option : line.options)
        rows.push_back(option.info);
    OptionScanner scanner(rows, argc, argv);
    const auto stop = [&](Taken result) {
        parsed.outcome = result.outcome;
        parsed.error = std::move(result.error);
        return parsed.outcome != ParseOutcome::Run;
    };
    for (;;) {
        std::size_t row = 0;
        std::string_view value;
        std::string error;
        const OptionScanner::Step step = scanner.next(row, value, error);
        if (step == OptionScanner::Step::End)
            break;
        if (step == OptionScanner::Step::Refused) {
            stop(refused(std::move(error)));
            return parsed;
        }
        if (stop(line.options[row].take(parsed.options, value)))
            return parsed;
    }
    for (int i = scanner.firstOperand(); i < argc; ++i) {
        if (stop(line.operand(parsed.options, argv[i])))
            return parsed;
    }
    if (std::optional<std::string> conflict = line.check(parsed.options))
        stop(refused(std::move(*conflict)));
    return parsed;
}

}  // namespace cli
