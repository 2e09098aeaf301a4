// nembrin-cli's options through glibc's getopt_long.
#include "cli/nembrin/options.h"

#include "cli/common/host_input.h"
#include "cli/common/option_errors.h"
#include "cli/common/vendor_registry.h"

#include <getopt.h>


namespace nembrin {
namespace {

enum LongOnly { kVendorData = 256, kNoVendor };

constexpr option kOptions[] = {
    {"all", no_argument, nullptr, 'a'},
    {"json", no_argument, nullptr, 'j'},
    {"vendor-data", required_argument, nullptr, kVendorData},
    {"no-vendor", no_argument, nullptr, kNoVendor},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

}  // namespace

const char* usageText()
{
    return "Usage: nembrin-cli [OPTIONS]\n"
           "List this machine's network adapters with their MAC addresses, in interface order.\n"
           "\n"
           "  -a, --all                every link, loopback and links without a MAC address too\n"
           "  -j, --json               JSON output\n"
           "      --vendor-data DIR    the ieee-data folder (default /usr/share/ieee-data)\n"
           "      --no-vendor          no vendor names\n"
           "  -h, --help               this help\n"
           "  -V, --version            the version\n"
           "\n"
           "Exit status: 0 when the list was printed, 1 when no adapter has a hardware address, 2 for\n"
           "bad usage or a system failure.\n";
}

Parsed parseOptions(int argc, char** argv)
{
    Parsed parsed;
    Options& options = parsed.options;
    options.vendorDirectory = cli::kDefaultVendorDirectory;
    opterr = 0;
    optind = 1;
    int choice;
    while ((choice = getopt_long(argc, argv, ":ajhV", kOptions, nullptr)) != -1) {
        switch (choice) {
        case 'a':
            options.all = true;
            break;
        case 'j':
            options.json = true;
            break;
        case kVendorData:
            options.vendorDirectory = optarg;
            break;
        case kNoVendor:
            options.vendors = false;
            break;
        case 'h':
            parsed.outcome = ParseOutcome::Help;
            return parsed;
        case 'V':
            parsed.outcome = ParseOutcome::Version;
            return parsed;
        case ':':
            parsed.outcome = ParseOutcome::Usage;
            parsed.error = cli::missingValueMessage(argv);
            return parsed;
        default:
            parsed.outcome = ParseOutcome::Usage;
            parsed.error = cli::badOptionMessage(argv);
            return parsed;
        }
    }
    if (optind < argc) {
        parsed.outcome = ParseOutcome::Usage;
        parsed.error = "unexpected argument '" + cli::printable(argv[optind]) + "'";
    }
    return parsed;
}

}  // namespace nembrin
