// nembrin-cli's command line.
#pragma once

#include "cli/common/common_options.h"

#include <string>
#include <vector>

namespace nembrin {

// Extends the shared options, so that one object can be passed to the common option handler and
// also carry what only this command takes.
struct Options : cli::CommonOptions {
    bool all = false;
    bool brief = false;
    std::vector<std::string> interfaces;
};

using cli::ParseOutcome;
using Parsed = cli::Parsed<Options>;

[[nodiscard]] Parsed parseOptions(int argc, char** argv);

// The table that --help and the shell completions are made from.
[[nodiscard]] cli::CommandTable commandTable();

}  // namespace nembrin
