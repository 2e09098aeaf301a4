// nembrin-cli's command line.
#pragma once

#include <string>

namespace nembrin {

struct Options {
    bool all = false;
    bool json = false;
    bool vendors = true;
    std::string vendorDirectory;
};

enum class ParseOutcome { Run, Help, Version, Usage };

struct Parsed {
    ParseOutcome outcome = ParseOutcome::Run;
    Options options;
    std::string error;
};

[[nodiscard]] Parsed parseOptions(int argc, char** argv);
[[nodiscard]] const char* usageText();

}  // namespace nembrin
