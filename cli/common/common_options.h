// The options both command-line tools take, and getopt_long's refusals, in one place.
#pragma once

#include "cli/common/renderer.h"

#include <string>

namespace cli {

enum class ParseOutcome { Run, Help, Version, Usage };

// -j/--json, --csv, --vendor-data DIR, --vendor-cache DIR, --no-vendor; each tool's Options derive from it.
struct CommonOptions {
    Format format = Format::Text;  // the last of -j and --csv given wins
    bool vendors = true;
    std::string vendorDirectory;
    std::string vendorCache;  // --vendor-cache DIR; empty: the system's, then the user's
};

// getopt_long values of the shared long-only options, for the tools' option tables.
inline constexpr int kVendorDataOption = 256;
inline constexpr int kNoVendorOption = 257;
inline constexpr int kCsvOption = 258;
inline constexpr int kVendorCacheOption = 259;

// Takes one getopt_long result (opterr 0, an optstring starting with ':') that is not the
// tool's own: a shared option, --help, --version, or a refusal worded from argv[optind - 1] and
// optopt. Returns the outcome; Run means go on parsing.
[[nodiscard]] ParseOutcome takeCommonOption(int choice, char* const* argv, CommonOptions& options, std::string& error);

}  // namespace cli
