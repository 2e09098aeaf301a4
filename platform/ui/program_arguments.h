// What the programs answer on their command line, the same on both faces: --help, --version and
// the refusal of anything else.
#pragma once

#include <optional>
#include <string>

struct ResourceModule;

namespace platform::ui {

struct ArgumentAnswer {
    int status;       // 0 after --help or --version, 2 for any other argument
    std::string out;  // for standard output
    std::string err;  // for standard error
};

// Nothing when there are no arguments and the program goes on to its dialogs. program is the
// executable's base name; name and version come from the version block. terminalTool names the
// command-line tool that the help points to, or is null where there is none.
[[nodiscard]] std::optional<ArgumentAnswer> answerArguments(int argc, const char* const* argv, const char* program,
                                                            const ResourceModule& resources,
                                                            const char* terminalTool);

}  // namespace platform::ui
