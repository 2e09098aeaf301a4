// nembrin-cli's options through glibc's getopt_long.
#include "cli/nembrin/options.h"

#include "cli/common/common_options.h"
#include "cli/common/host_input.h"
#include "cli/common/vendor_registry.h"

#include <getopt.h>
#include <net/if.h>

#include <string_view>


namespace nembrin {
namespace {

// Turns argv into a Parsed value: getopt_long walks the options, parseOptions() handles -a and -b
// itself and hands the rest to the shared option code, and the operands left over are checked as
// interface names. The first outcome other than Run ends the parsing. The scan uses getopt's
// global variables, so two parses must not overlap. The row of nulls ends the table and has to
// stay last.
constexpr option kOptions[] = {
    {"all", no_argument, nullptr, 'a'},
    {"brief", no_argument, nullptr, 'b'},
    {"json", no_argument, nullptr, 'j'},
    {"csv", no_argument, nullptr, cli::kCsvOption},
    {"vendor-data", required_argument, nullptr, cli::kVendorDataOption},
    {"vendor-cache", required_argument, nullptr, cli::kVendorCacheOption},
    {"no-vendor", no_argument, nullptr, cli::kNoVendorOption},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

}  // namespace

// Returns a string literal, which lives as long as the program and is not to be freed. The default
// folder is spelled out in the text, apart from the constant that parseOptions() uses, so the two
// have to be changed together.
const char* usageText()
{
    return "Usage: nembrin-cli [OPTIONS] [INTERFACE...]\n"
           "List this machine's network adapters with their MAC addresses, in interface order;\n"
           "with INTERFACE, just those links, in the order given.\n"
           "\n"
           "  -a, --all                every link, loopback and links without a MAC address too\n"
           "  -b, --brief              one line per adapter, as iproute2's brief link list has it\n"
           "  -j, --json               JSON output\n"
           "      --csv                CSV output (RFC 4180) with a header row\n"
           "      --vendor-data DIR    the ieee-data folder (default /usr/share/ieee-data)\n"
           "      --vendor-cache DIR   where the vendor index is kept (default: the system's\n"
           "                           /var/cache/quistral-nembrin, else ~/.cache/quistral-nembrin)\n"
           "      --no-vendor          no vendor names\n"
           "  -h, --help               this help\n"
           "  -V, --version            the version\n"
           "\n"
           "Exit status: 0 when the list was printed, 1 when no adapter has a hardware address or\n"
           "an INTERFACE does not exist, 2 for bad usage or a system failure.\n";
}

Parsed parseOptions(int argc, char** argv)
{
    Parsed parsed;
    Options& options = parsed.options;
    // Set before the loop, so that a --vendor-data option can replace it.
    options.vendorDirectory = cli::kDefaultVendorDirectory;
    // Keeps getopt from printing its own messages; a problem is reported through parsed.error
    // instead.
    opterr = 0;
    // Starts the scan at the first argument after the program name, whatever an earlier scan left
    // here.
    optind = 1;
    int choice;
    // The leading colon makes getopt return ':' for an option without its argument and '?' for an
    // unknown one. Both reach the default case.
    while ((choice = getopt_long(argc, argv, ":abjhV", kOptions, nullptr)) != -1) {
        switch (choice) {
        case 'a':
            options.all = true;
            break;
        case 'b':
            options.brief = true;
            break;
        default:
            parsed.outcome = cli::takeCommonOption(choice, argv, options, parsed.error);
            if (parsed.outcome != ParseOutcome::Run)
                return parsed;
            break;
        }
    }
    // glibc normally moves operands behind the options while it scans, so "eth0 -b" ends up like
    // "-b eth0" and the names start at optind.
    for (int i = optind; i < argc; ++i) {
        const std::string_view name = argv[i];
        // IF_NAMESIZE is 16 and counts the closing null, so 15 characters pass and 16 are refused.
        if (name.empty() || name.size() >= IF_NAMESIZE || name.find_first_of("/ \t\n") != name.npos) {
            parsed.outcome = ParseOutcome::Usage;
            parsed.error = "'" + cli::printable(name) + "' cannot be an interface name";
            return parsed;
        }
        options.interfaces.emplace_back(name);
    }
    return parsed;
}

}  // namespace nembrin
