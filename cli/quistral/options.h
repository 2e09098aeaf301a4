// quistral-cli's command line.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace quistral {

struct Options {
    int family = 0;  // AF_UNSPEC, AF_INET (-4) or AF_INET6 (-6)
    bool probe = false;
    std::chrono::milliseconds timeout{3000};
    bool json = false;
    bool vendors = true;
    std::string vendorDirectory;
    std::vector<std::string> hosts;
};

enum class ParseOutcome { Run, Help, Version, Usage };

struct Parsed {
    ParseOutcome outcome = ParseOutcome::Run;
    Options options;
    std::string error;  // for Usage: what was wrong, in words
};

[[nodiscard]] Parsed parseOptions(int argc, char** argv);

// The text of --help.
[[nodiscard]] const char* usageText();

}  // namespace quistral
