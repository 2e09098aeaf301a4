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

struct Parsed {
    ParseOutcome outcome = ParseOutcome::Run;
    Options options;
    std::string error;
};

[[nodiscard]] Parsed parseOptions(int argc, char** argv);
[[nodiscard]] const char* usageText();

}  // namespace nembrin
