// The words for an option that getopt_long refused, the same in both tools.
#pragma once

#include <string>

namespace cli {

// After getopt_long returned ':' (opterr 0, optstring starting with ':'): the option at
// argv[optind - 1] lacks its value.
[[nodiscard]] std::string missingValueMessage(char* const* argv);
// After getopt_long returned '?': an unknown option, or a long option given a value it does
// not take; named from argv[optind - 1] and optopt.
[[nodiscard]] std::string badOptionMessage(char* const* argv);

}  // namespace cli
