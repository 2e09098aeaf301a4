// quistral-cli's options through glibc's getopt_long, which costs nothing at start-up.
#include "cli/quistral/options.h"

#include "cli/common/common_options.h"
#include "cli/common/host_input.h"
#include "cli/common/vendor_registry.h"

#include <getopt.h>

#include <string_view>
#include <sys/socket.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace quistral {
namespace {

// Turns the command line into a Parsed. parseOptions lets getopt_long walk argv, and most cases
// write one field of Options; what the switch does not name goes to cli::takeCommonOption, which
// can end the parse with an outcome of its own. Arguments left after the options become hosts, and
// only then are most combinations checked, so for those the order of the options does not matter.
// A refusal is not printed here: it goes back as ParseOutcome::Usage with its message in error.
constexpr double kMaxTimeoutSeconds = 3600;
// Options without a letter get values above any char, so they cannot meet a letter in the switch.
// They must also differ from the cli:: values in kOptions, since all of them come back through the
// same choice.
constexpr int kRebuildIndexOption = 300;
constexpr int kCountOption = 301;
constexpr int kForceOption = 302;

// Reads a whole decimal number above 0 and leaves count alone on failure. The first character must
// be a digit because strtoull itself skips blanks and takes a sign, turning "-1" into a huge
// count. "0" is refused since a count of 0 means a watch without end.
bool parseCount(const char* text, std::uint64_t& count)
{
    if (*text < '0' || *text > '9')
        return false;
    // strtoull reports overflow through errno but does not clear it on success, so an old value
    // would refuse a good number.
    errno = 0;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text, &end, 10);
    if (errno != 0 || *end != '\0' || value == 0)
        return false;
    count = value;
    return true;
}

// Takes parsed by value and hands it back, so a caller can refuse in one return statement; the
// options read so far stay in it.
Parsed usage(Parsed parsed, std::string error)
{
    parsed.outcome = ParseOutcome::Usage;
    parsed.error = std::move(error);
    return parsed;
}

// With a null flag, getopt_long returns the last field, so "--probe" and "-p" reach the same case.
// It also accepts unambiguous abbreviations, so a new name can make a shortened one that worked
// before ambiguous. The row of zeros ends the table and must stay last.
constexpr option kOptions[] = {
    {"probe", no_argument, nullptr, 'p'},
    {"timeout", required_argument, nullptr, 't'},
    {"numeric", no_argument, nullptr, 'n'},
    {"watch", no_argument, nullptr, 'w'},
    {"count", required_argument, nullptr, kCountOption},
    {"scan", required_argument, nullptr, 's'},
    {"force", no_argument, nullptr, kForceOption},
    {"json", no_argument, nullptr, 'j'},
    {"csv", no_argument, nullptr, cli::kCsvOption},
    {"vendor-data", required_argument, nullptr, cli::kVendorDataOption},
    {"vendor-cache", required_argument, nullptr, cli::kVendorCacheOption},
    {"no-vendor", no_argument, nullptr, cli::kNoVendorOption},
    {"rebuild-vendor-index", no_argument, nullptr, kRebuildIndexOption},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

// Reads seconds, fractions included, and writes timeout only on success.
bool parseSeconds(const char* text, std::chrono::milliseconds& timeout)
{
    errno = 0;
    char* end = nullptr;
    const double seconds = std::strtod(text, &end);
    // end == text catches text without a number, the empty one included, and *end catches a tail
    // as in "3s". The isfinite test is what stops "nan", because both comparisons after it are
    // false for a NaN.
    if (errno != 0 || end == text || *end != '\0' || !std::isfinite(seconds) || seconds <= 0
        || seconds > kMaxTimeoutSeconds)
        return false;
    // Rounded up to whole milliseconds; std::ceil would bring in the maths library.
    const double ms = seconds * 1000;
    // The cast drops the fraction and the next step adds it back as one millisecond: 0.0004 s is
    // 0.4 ms, cut to 0, then raised to 1, so an accepted timeout is never zero. 2.5 s is exactly
    // 2500 ms and stays so.
    auto whole = static_cast<long long>(ms);
    if (static_cast<double>(whole) < ms)
        ++whole;
    timeout = std::chrono::milliseconds(whole);
    return true;
}

}  // namespace

// The defaults and limits in this text are written out by hand: the 3 seconds repeat
// Options::timeout and the /16 repeats kLargestUnforcedPrefix, so they have to change together.
const char* usageText()
{
    return "Usage: quistral-cli [OPTIONS] [HOST...]\n"
           "       quistral-cli [OPTIONS] -s CIDR|INTERFACE\n"
           "       quistral-cli [OPTIONS] -w [--count N]\n"
           "Show the MAC address of each HOST (a host name, an IPv4 or an IPv6 address) from this\n"
           "machine's neighbour table; without HOST, show the whole table. A HOST that is a MAC\n"
           "address (02:1a:0b:ff:00:7e, 02-1a-0b-ff-00-7e, 021a.0bff.007e, 021a0bff007e) gives\n"
           "every entry that holds it and its vendor; an OUI (b8:27:eb) gives its vendor.\n"
           "\n"
           "  -4                       IPv4 only\n"
           "  -6                       IPv6 only\n"
           "  -p, --probe              for a HOST without an entry, make the kernel ask for it\n"
           "                           (one UDP datagram to its discard port) and wait for the answer\n"
           "  -t, --timeout SECONDS    how long --probe waits (default 3)\n"
           "  -n, --numeric            no reverse names\n"
           "  -s, --scan CIDR|IFACE    find the hosts on a directly connected IPv4 range, or on an\n"
           "                           interface's own subnets (and its IPv6 neighbours): one UDP\n"
           "                           datagram to each address's discard port, paced; -t is how\n"
           "                           long each address is waited for\n"
           "      --force              scan a range larger than a /16\n"
           "  -w, --watch              print neighbour events as they happen (new, changed, gone,\n"
           "                           failed) until interrupted\n"
           "      --count N            with --watch, end after N events\n"
           "  -j, --json               JSON output (with --watch, one object a line)\n"
           "      --csv                CSV output (RFC 4180) with a header row\n"
           "      --vendor-data DIR    the ieee-data folder (default /usr/share/ieee-data)\n"
           "      --vendor-cache DIR   where the vendor index is kept (default: the system's\n"
           "                           /var/cache/quistral-nembrin, else ~/.cache/quistral-nembrin)\n"
           "      --no-vendor          no vendor names\n"
           "      --rebuild-vendor-index\n"
           "                           build the vendor index of --vendor-data afresh into\n"
           "                           --vendor-cache (as root by default the system's) and exit\n"
           "  -h, --help               this help\n"
           "  -V, --version            the version\n"
           "\n"
           "Exit status: 0 when every HOST has a MAC address (a scan: when a host answered; a watch:\n"
           "when it ends as asked), 1 when any has none, 2 for bad usage or a system failure.\n";
}

// Works on getopt's global state, so two calls must not run at the same time. When a value option
// is repeated, the last one counts.
Parsed parseOptions(int argc, char** argv)
{
    Parsed parsed;
    Options& options = parsed.options;
    // Set before the loop so that an option can still replace it.
    options.vendorDirectory = cli::kDefaultVendorDirectory;
    // Our own messages: getopt's would name the option through argv[0] and a format of its own.
    opterr = 0;
    optind = 1;
    int choice;
    // The leading colon makes a missing argument come back as ':' instead of '?'; neither has a
    // case here, so both fall to default. Where a letter or table row requires an argument, optarg
    // is set when its case runs.
    while ((choice = getopt_long(argc, argv, ":46pnws:t:jhV", kOptions, nullptr)) != -1) {
        switch (choice) {
        case '4':
        case '6': {
            // family starts at 0, so the first of the two is taken, a repeat such as "-4 -4"
            // passes, and a mix is refused in either order.
            const int family = choice == '4' ? AF_INET : AF_INET6;
            if (options.family != 0 && options.family != family) {
                parsed.outcome = ParseOutcome::Usage;
                parsed.error = "-4 and -6 exclude each other";
                return parsed;
            }
            options.family = family;
            break;
        }
        case 'p':
            options.probe = true;
            break;
        case kRebuildIndexOption:
            options.rebuildIndex = true;
            break;
        case 'n':
            options.names = false;
            break;
        case 'w':
            options.watch = true;
            break;
        case kCountOption:
            if (!parseCount(optarg, options.count))
                return usage(std::move(parsed), "invalid count '" + cli::printable(optarg) + "': give a whole number above 0");
            break;
        case 's':
            // An empty scan means "no scan" in Options, so an empty argument has to be refused
            // here or the option would vanish unnoticed.
            if (*optarg == '\0')
                return usage(std::move(parsed), "--scan needs a range (10.0.0.0/24) or an interface");
            options.scan = optarg;
            break;
        case kForceOption:
            options.force = true;
            break;
        case 't':
            if (!parseSeconds(optarg, options.timeout)) {
                parsed.outcome = ParseOutcome::Usage;
                parsed.error = "invalid timeout '" + cli::printable(optarg) + "': give seconds above 0, at most 3600";
                return parsed;
            }
            break;
        default:
            // Any outcome but Run ends the parse at once: later options are not read and the
            // combination checks below are skipped.
            parsed.outcome = cli::takeCommonOption(choice, argv, options, parsed.error);
            if (parsed.outcome != ParseOutcome::Run)
                return parsed;
            break;
        }
    }
    // glibc's getopt_long moves operands behind the options unless POSIXLY_CORRECT is set, so a
    // HOST may also stand before an option.
    for (int i = optind; i < argc; ++i)
        options.hosts.emplace_back(argv[i]);
    if (options.rebuildIndex && !options.hosts.empty()) {
        parsed.outcome = ParseOutcome::Usage;
        parsed.error = "--rebuild-vendor-index takes no HOST";
    }
    const bool scan = !options.scan.empty();
    // Checked first, so that in the messages below at most one of the two is set and the choice
    // between "--watch" and "--scan" names the right one.
    if (options.watch && scan)
        return usage(std::move(parsed), "--watch and --scan exclude each other");
    if ((options.watch || scan) && !options.hosts.empty())
        return usage(std::move(parsed), std::string(options.watch ? "--watch" : "--scan") + " takes no HOST");
    // parseCount never yields 0, so a count other than 0 means the option was given.
    if (options.count != 0 && !options.watch)
        return usage(std::move(parsed), "--count goes with --watch");
    if (options.force && !scan)
        return usage(std::move(parsed), "--force goes with --scan");
    if (options.probe && (options.watch || scan))
        return usage(std::move(parsed), std::string("--probe and ") + (options.watch ? "--watch" : "--scan")
                                            + " exclude each other");
    return parsed;
}

}  // namespace quistral
