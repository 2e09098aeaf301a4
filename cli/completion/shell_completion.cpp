// Each shell's script offers every row of the table, and for a value or an operand what its hint
// names. Interfaces are read from /sys/class/net when asked for, so a new one is offered at once.
#include "cli/completion/shell_completion.h"

#include <fmt/format.h>

namespace completion {
namespace {

using cli::Completion;
using cli::OptionInfo;

// The name of a shell function of ours: the program's name without what shells do not allow.
std::string functionName(std::string_view program)
{
    std::string name(program);
    for (char& c : name) {
        // "quistral-cli" gives quistral_cli. The scripts define their helper functions and call
        // them under names built from this same result, so the two cannot drift apart.
        if (c == '-')
            c = '_';
    }
    return name;
}

// Bash and zsh have no escape for a quote inside single quotes, so each one closes the string,
// adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string singleQuoted(std::string_view text)
{
    std::string out = "'";
    for (char c : text) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

// The help text up to its first clause, for the shells' one-line descriptions.
std::string summary(std::string_view help)
{
    // Without any of the three marks find_first_of gives npos, and substr then keeps the whole
    // text.
    std::string_view text = help.substr(0, help.find_first_of(";:("));
    // "Show help (this text)" is cut to "Show help " and loses its last space here.
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return std::string(text);
}

// The options' words as the shell types them.
std::string optionWords(const cli::CommandTable& table)
{
    std::string words;
    for (const OptionInfo& option : table.options) {
        // A row may lack its letter (0) or its long name (null). The separator depends on whether
        // words is still empty, so the list never starts with a space: h and help give "-h
        // --help".
        if (option.letter != 0)
            words += fmt::format("{}-{}", words.empty() ? "" : " ", option.letter);
        if (option.name != nullptr)
            words += fmt::format("{}--{}", words.empty() ? "" : " ", option.name);
    }
    return words;
}

// Loopback interfaces have no neighbours to find: ARPHRD_LOOPBACK is 772.
constexpr const char* kLoopbackType = "772";

// Gives the one bash command that answers a completion. An interface value passes "all" to the
// helper and so includes loopback links; a scan target leaves it out. words is read for
// Completion::Words alone and must not be null there.
std::string bashReply(Completion completion, const char* words, const std::string& fn)
{
    switch (completion) {
    case Completion::Nothing:
        return "return";
    case Completion::Directory:
        return "_filedir -d";
    case Completion::File:
        return "_filedir";
    case Completion::Interface:
        return fmt::format("COMPREPLY=($(compgen -W \"$(_{}_interfaces all)\" -- \"$cur\"))", fn);
    case Completion::ScanTarget:
        return fmt::format("COMPREPLY=($(compgen -W \"$(_{}_interfaces)\" -- \"$cur\"))", fn);
    case Completion::Host:
        return "_known_hosts_real -- \"$cur\"";
    case Completion::Words:
        return fmt::format("COMPREPLY=($(compgen -W {} -- \"$cur\"))", singleQuoted(words));
    }
    // The switch has no default, so a compiler's switch warning can point out a new Completion
    // without a case. This line only serves values outside the enum.
    return "return";
}

// Options that take a value become branches on the previous word; the option words and the
// operand's completion are tried only when no branch has returned.
std::string bash(const cli::CommandTable& table)
{
    const std::string fn = functionName(table.text.program);
    std::string cases;
    for (const OptionInfo& option : table.options) {
        // A flag without a value needs no branch: the word after it is completed like any other.
        if (option.argument == nullptr)
            continue;
        std::string pattern;
        // Letter o with the name output gives "-o | --output", one branch for both spellings. With
        // only one of them the bar is left out, as an empty alternative would be a syntax error in
        // bash.
        if (option.letter != 0)
            pattern = fmt::format("-{}", option.letter);
        if (option.name != nullptr)
            pattern += fmt::format("{}--{}", pattern.empty() ? "" : " | ", option.name);
        cases += fmt::format("        {})\n            {}\n            return\n            ;;\n", pattern,
                             bashReply(option.completion, option.words, fn));
    }
    // Doubled braces come out as single ones for the shell, while {0} to {5} are filled in.
    // _init_completion -s splits --name=value, so that the option lands in $prev and its value in
    // $cur, and the same branch serves both ways of writing it. "$split && return" must follow the
    // case: a value after "=" that no branch took is not an operand.
    return fmt::format(
        "# bash completion for {0}, made from its option table.\n"
        "\n"
        "# The interfaces, without loopback ones unless asked for all.\n"
        "_{1}_interfaces()\n"
        "{{\n"
        "    local link\n"
        "    for link in /sys/class/net/*; do\n"
        "        [[ $1 == all || $(< \"$link/type\") != {2} ]] && printf '%s\\n' \"${{link##*/}}\"\n"
        "    done 2>/dev/null\n"
        "}}\n"
        "\n"
        "_{1}()\n"
        "{{\n"
        "    local cur prev words cword split\n"
        "    _init_completion -s || return\n"
        "    case $prev in\n"
        "{3}"
        "    esac\n"
        "    $split && return\n"
        "    if [[ $cur == -* ]]; then\n"
        "        COMPREPLY=($(compgen -W {4} -- \"$cur\"))\n"
        "        [[ ${{COMPREPLY-}} == *= ]] && compopt -o nospace\n"
        "        return\n"
        "    fi\n"
        "    {5}\n"
        "}} && complete -F _{1} {0}\n",
        table.text.program, fn, kLoopbackType, cases, singleQuoted(optionWords(table)),
        bashReply(table.text.operandCompletion, "", fn));
}

// These four characters have a meaning in an _arguments spec, so "a:b" must become "a\:b" or the
// text would end at the colon. This works on the parts of a spec; singleQuoted then wraps the
// finished spec for the shell itself.
std::string zshEscaped(std::string_view text)
{
    std::string out;
    for (char c : text) {
        if (c == '[' || c == ']' || c == ':' || c == '\\')
            out += '\\';
        out += c;
    }
    return out;
}

// Gives the action part of an _arguments spec. A single space is an action too: zsh shows the
// value's description and offers no matches, which suits a value that cannot be guessed.
std::string zshAction(Completion completion, const char* words, const std::string& fn)
{
    switch (completion) {
    case Completion::Nothing:
        return " ";
    case Completion::Directory:
        return "_files -/";
    case Completion::File:
        return "_files";
    case Completion::Interface:
        return fmt::format("_{}_interfaces all", fn);
    case Completion::ScanTarget:
        return fmt::format("_{}_interfaces", fn);
    case Completion::Host:
        return "_hosts";
    case Completion::Words:
        return fmt::format("({})", words);
    }
    return " ";
}

std::string zsh(const cli::CommandTable& table)
{
    const std::string fn = functionName(table.text.program);
    std::string specs;
    for (const OptionInfo& option : table.options) {
        const std::string description = zshEscaped(summary(option.help));
        // Stays empty for a flag; otherwise it is ":message:action", such as ":FILE:_files", and
        // its presence tells _arguments that the option takes a value.
        std::string value;
        if (option.argument != nullptr)
            value = fmt::format(":{}:{}", zshEscaped(option.argument), zshAction(option.completion, option.words, fn));
        // --help and --version end the command line: nothing is offered after them.
        const bool final = option.letter == 'h' || option.letter == 'V';
        // In an exclusion list "-" stands for the other options and "*" for the remaining
        // operands.
        const std::string exclusion = final ? "(- *)" : "";
        // The joiner says where a value may stand: "-o+" takes it in the same word or the next,
        // "--output=" after the equals sign or in the next word. Flags get no joiner. Each spec
        // ends in a backslash, as all of them belong to one _arguments command.
        const auto spec = [&](const std::string& form, const char* joiner) {
            specs += "  " + singleQuoted(fmt::format("{}{}{}[{}]{}", exclusion, form,
                                                     option.argument != nullptr ? joiner : "", description, value))
                     + " \\\n";
        };
        if (option.letter != 0)
            spec(fmt::format("-{}", option.letter), "+");
        if (option.name != nullptr)
            spec(fmt::format("--{}", option.name), "=");
    }
    // The operand's spec comes last and has no backslash, which ends the command. (N) makes the
    // loop run zero times when nothing matches instead of failing, and (I)all gives the position
    // of "all" among the arguments or 0, so the word is found wherever it stands. -s allows joined
    // letters, -S stops options at "--".
    return fmt::format(
        "#compdef {0}\n"
        "# zsh completion for {0}, made from its option table.\n"
        "\n"
        "# The interfaces, without loopback ones unless asked for all (_arguments may put its own\n"
        "# options before that word).\n"
        "_{1}_interfaces() {{\n"
        "  local link\n"
        "  local -a links\n"
        "  for link in /sys/class/net/*(N); do\n"
        "    (( ${{argv[(I)all]}} )) || [[ $(< $link/type) != {2} ]] && links+=(${{link:t}})\n"
        "  done\n"
        "  _wanted interfaces expl interface compadd -a links\n"
        "}}\n"
        "\n"
        "_arguments -s -S \\\n"
        "{3}"
        "  {4}\n",
        table.text.program, fn, kLoopbackType, specs,
        singleQuoted(fmt::format("*:{}:{}", zshEscaped(table.text.operand),
                                 zshAction(table.text.operandCompletion, "", fn))));
}

// Each non-empty result starts with a space, because it is appended directly to a complete
// command. -F asks for files even though the script's last line turns them off with -f.
std::string fishArguments(Completion completion, const char* words, const std::string& fn)
{
    switch (completion) {
    case Completion::Nothing:
        return "";
    case Completion::Directory:
        return " -a '(__fish_complete_directories)'";
    case Completion::File:
        return " -F";
    case Completion::Interface:
        return fmt::format(" -a '(__{}_interfaces all)'", fn);
    case Completion::ScanTarget:
        return fmt::format(" -a '(__{}_interfaces)'", fn);
    case Completion::Host:
        return " -a '(__fish_print_hostnames)'";
    case Completion::Words:
        return " -a " + singleQuoted(words);
    }
    return "";
}

// Writes one complete command per table row, with letter and long name together, then a last one
// for the operands.
std::string fish(const cli::CommandTable& table)
{
    const std::string program = table.text.program;
    const std::string fn = functionName(program);
    std::string lines;
    for (const OptionInfo& option : table.options) {
        std::string line = "complete -c " + program;
        if (option.letter != 0)
            line += fmt::format(" -s {}", option.letter);
        if (option.name != nullptr)
            line += fmt::format(" -l {}", option.name);
        // Both -r and -x make fish expect a value; -x also rules out file names. A flag gets
        // neither, so the next word is completed as a new one.
        if (option.argument != nullptr) {
            // -x would keep files out of a file's completions.
            line += option.completion == Completion::File ? " -r" : " -x";
            line += fishArguments(option.completion, option.words, fn);
        }
        line += " -d " + singleQuoted(summary(option.help));
        lines += line + "\n";
    }
    // The helper must stand before the lines that name it only for the reader: fish runs the
    // quoted -a commands when a completion is asked for. The closing -f keeps file names out of
    // the operands unless fishArguments adds -F.
    return fmt::format(
        "# fish completion for {0}, made from its option table.\n"
        "\n"
        "# The interfaces, without loopback ones unless asked for all.\n"
        "function __{1}_interfaces\n"
        "    for link in /sys/class/net/*\n"
        "        if test \"$argv[1]\" = all; or test (cat $link/type 2>/dev/null) != {2}\n"
        "            string replace -r '.*/' '' -- $link\n"
        "        end\n"
        "    end\n"
        "end\n"
        "\n"
        "{3}"
        "complete -c {0} -f{4}\n",
        program, fn, kLoopbackType, lines, fishArguments(table.text.operandCompletion, "", fn));
}

}  // namespace

// Names are matched exactly, so "Bash" gives the empty string as well, which make_completions
// reports as an unknown shell.
std::string script(std::string_view shell, const cli::CommandTable& table)
{
    if (shell == "bash")
        return bash(table);
    if (shell == "zsh")
        return zsh(table);
    if (shell == "fish")
        return fish(table);
    return {};
}

}  // namespace completion
