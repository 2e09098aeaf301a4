// The shared options; every piece of the command line in a message passes through printable().
#include "cli/common/common_options.h"

#include "cli/common/host_input.h"

#include <getopt.h>

#include <string_view>

namespace cli {

ParseOutcome takeCommonOption(int choice, char* const* argv, CommonOptions& options, std::string& error)
{
    switch (choice) {
    case 'j':
        options.format = Format::Json;
        return ParseOutcome::Run;
    case kCsvOption:
        options.format = Format::Csv;
        return ParseOutcome::Run;
    case kVendorDataOption:
        options.vendorDirectory = optarg;
        return ParseOutcome::Run;
    case kVendorCacheOption:
        options.vendorCache = optarg;
        return ParseOutcome::Run;
    case kNoVendorOption:
        options.vendors = false;
        return ParseOutcome::Run;
    case 'h':
        return ParseOutcome::Help;
    case 'V':
        return ParseOutcome::Version;
    case ':':
        error = "option '" + printable(argv[optind - 1]) + "' needs a value";
        return ParseOutcome::Usage;
    default: {
        // An unknown long option leaves optopt 0; one given a value it does not take sets it.
        const std::string_view last = argv[optind - 1];
        const bool longOption = last.starts_with("--") && (optopt == 0 || last.find('=') != last.npos);
        error = longOption ? "invalid option '" + printable(last) + "'"
                           : "unknown option '-" + printable(std::string(1, static_cast<char>(optopt))) + "'";
        return ParseOutcome::Usage;
    }
    }
}

}  // namespace cli
