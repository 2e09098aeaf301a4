// Messages for refused options; every piece of the command line passes through printable().
#include "cli/common/option_errors.h"

#include "cli/common/host_input.h"

#include <getopt.h>

#include <string_view>

namespace cli {

std::string missingValueMessage(char* const* argv)
{
    return "option '" + printable(argv[optind - 1]) + "' needs a value";
}

std::string badOptionMessage(char* const* argv)
{
    // An unknown long option leaves optopt 0; one given a value it does not take sets it.
    const std::string_view last = argv[optind - 1];
    const bool longOption = last.starts_with("--") && (optopt == 0 || last.find('=') != last.npos);
    return longOption ? "invalid option '" + printable(last) + "'"
                      : "unknown option '-" + printable(std::string(1, static_cast<char>(optopt))) + "'";
}

}  // namespace cli
