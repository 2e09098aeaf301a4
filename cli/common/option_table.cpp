// The option table's two readers that need no handlers: glibc's getopt_long, which costs nothing at
// start-up, and the --help writer.
#include "cli/common/option_table.h"

#include <cstring>

namespace cli {
namespace {

// getopt_long's value for a row's long form; short forms come back as their letter.
constexpr int kFirstLongValue = 256;

constexpr std::size_t kHelpColumn = 27;

// text split at spaces into lines of at most width columns, each after indent.
void wrap(std::string_view text, std::size_t firstColumn, std::size_t indent, std::string& out)
{
    std::size_t column = firstColumn;
    bool lineEmpty = true;
    while (!text.empty()) {
        const std::size_t space = text.find(' ');
        const std::string_view word = text.substr(0, space);
        text = space == text.npos ? std::string_view() : text.substr(space + 1);
        if (!lineEmpty && column + 1 + word.size() > kHelpWidth) {
            out += '\n';
            out.append(indent, ' ');
            column = indent;
            lineEmpty = true;
        }
        if (!lineEmpty) {
            out += ' ';
            ++column;
        }
        out += word;
        column += word.size();
        lineEmpty = false;
    }
    out += '\n';
}

}  // namespace

std::string helpText(const CommandTable& table)
{
    std::string out = table.text.synopsis;
    out += '\n';
    for (const OptionInfo& option : table.options) {
        std::string left = "  ";
        left += option.letter != 0 ? std::string{'-', option.letter} + (option.name != nullptr ? ", " : "") : "    ";
        if (option.name != nullptr)
            left += std::string("--") + option.name;
        if (option.argument != nullptr)
            left += std::string(" ") + option.argument;
        out += left;
        if (left.size() + 1 < kHelpColumn) {
            out.append(kHelpColumn - left.size(), ' ');
        } else {
            out += '\n';
            out.append(kHelpColumn, ' ');
        }
        wrap(option.help, kHelpColumn, kHelpColumn, out);
    }
    out += '\n';
    out += table.text.epilogue;
    return out;
}

OptionScanner::OptionScanner(std::span<const OptionInfo> rows, int argc, char** argv)
    : rows_(rows), argc_(argc), argv_(argv)
{
    // ':' first: a missing value comes back as ':', told apart from an unknown option.
    letters_ = ":";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const OptionInfo& row = rows[i];
        const int has = row.argument != nullptr ? required_argument : no_argument;
        if (row.letter != 0) {
            letters_ += row.letter;
            if (has == required_argument)
                letters_ += ':';
        }
        if (row.name != nullptr)
            longOptions_.push_back({row.name, has, nullptr, kFirstLongValue + static_cast<int>(i)});
    }
    longOptions_.push_back({nullptr, 0, nullptr, 0});
    // Our own messages: getopt's would name the option through argv[0] and a format of its own.
    opterr = 0;
    optind = 1;
}

OptionScanner::Step OptionScanner::next(std::size_t& row, std::string_view& value, std::string& error)
{
    const int choice = getopt_long(argc_, argv_, letters_.c_str(), longOptions_.data(), nullptr);
    if (choice == -1)
        return Step::End;
    if (choice == ':' || choice == '?') {
        error = refusal();
        return Step::Refused;
    }
    if (choice >= kFirstLongValue) {
        row = static_cast<std::size_t>(choice - kFirstLongValue);
    } else {
        row = 0;
        while (row < rows_.size() && rows_[row].letter != choice)
            ++row;
    }
    value = optarg != nullptr ? std::string_view(optarg) : std::string_view();
    return Step::Option;
}

int OptionScanner::firstOperand() const
{
    return optind;
}

// Why getopt_long stopped at argv[optind - 1]: read from the word itself, since getopt_long tells
// an ambiguous long option from an unknown one only in its own messages.
std::string OptionScanner::refusal() const
{
    const std::string_view word = argv_[optind - 1];
    const bool isLong = word.starts_with("--");
    if (isLong) {
        const std::string_view name = word.substr(2, word.find('=') - 2);
        std::string matches;
        std::size_t count = 0;
        const OptionInfo* match = nullptr;
        for (const OptionInfo& row : rows_) {
            if (row.name == nullptr || std::strncmp(row.name, name.data(), name.size()) != 0)
                continue;
            if (std::strlen(row.name) == name.size()) {
                match = &row;
                count = 1;
                break;
            }
            match = &row;
            matches += std::string(count++ == 0 ? "" : ", ") + "--" + row.name;
        }
        if (count > 1)
            return "option '" + std::string(word) + "' is ambiguous: " + matches;
        if (count == 1) {
            const std::string full = std::string("--") + match->name;
            return match->argument != nullptr ? "option '" + full + "' needs a value"
                                              : "option '" + full + "' takes no value";
        }
        return "unknown option '" + std::string(word) + "'";
    }
    const std::string letter{'-', static_cast<char>(optopt)};
    for (const OptionInfo& row : rows_) {
        if (row.letter != 0 && row.letter == optopt)
            return "option '" + letter + "' needs a value";
    }
    return "unknown option '" + letter + "'";
}

}  // namespace cli
