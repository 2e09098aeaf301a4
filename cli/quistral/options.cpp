// quistral-cli's options: one row each, then the checks of their combination.
#include "cli/quistral/options.h"

#include "cli/common/host_input.h"
#include "cli/common/mac_input.h"
#include "cli/common/vendor_registry.h"

#include <sys/socket.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace quistral {
namespace {

using cli::refused;
using cli::taken;
using cli::Taken;

constexpr double kMaxTimeoutSeconds = 3600;
constexpr std::uint64_t kMaxRate = 1000000;
constexpr std::uint64_t kMaxTries = 100;

bool parseCount(const std::string& text, std::uint64_t& count)
{
    if (text.empty() || text[0] < '0' || text[0] > '9')
        return false;
    errno = 0;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || value == 0)
        return false;
    count = value;
    return true;
}

bool parseSeconds(const std::string& text, std::chrono::milliseconds& timeout)
{
    errno = 0;
    char* end = nullptr;
    const double seconds = std::strtod(text.c_str(), &end);
    if (errno != 0 || end == text.c_str() || *end != '\0' || !std::isfinite(seconds) || seconds <= 0
        || seconds > kMaxTimeoutSeconds)
        return false;
    // Rounded up to whole milliseconds; std::ceil would bring in the maths library.
    const double ms = seconds * 1000;
    auto whole = static_cast<long long>(ms);
    if (static_cast<double>(whole) < ms)
        ++whole;
    timeout = std::chrono::milliseconds(whole);
    return true;
}

Taken watchSetting(Options& options, const char* key, std::string_view value)
{
    if (value.empty())
        return refused(std::string("--") + key + " needs a value");
    options.watchSettings.emplace_back(key, std::string(value));
    return taken();
}

Taken chooseFamily(Options& options, int family)
{
    if (options.family != 0 && options.family != family)
        return refused("-4 and -6 exclude each other");
    options.family = family;
    return taken();
}

constexpr cli::Option<Options> kOptions[] = {
    {{nullptr, '4', nullptr, "IPv4 only"}, [](Options& o, std::string_view) { return chooseFamily(o, AF_INET); }},
    {{nullptr, '6', nullptr, "IPv6 only"}, [](Options& o, std::string_view) { return chooseFamily(o, AF_INET6); }},
    {{"probe", 'p', nullptr,
      "for a HOST without an entry, make the kernel ask for it (one UDP datagram to its discard port) and "
      "wait for the answer"},
     cli::setFlag<Options, &Options::probe>},
    {{"timeout", 't', "SECONDS",
      "the overall deadline: how long --probe waits (default 3), when --scan ends at the latest (default: once every "
      "address has answered or failed), with --router when every agent's walks end (default 10)"},
     [](Options& o, std::string_view value) {
         if (!parseSeconds(std::string(value), o.timeout))
             return refused("invalid timeout '" + std::string(value) + "': give seconds above 0, at most 3600");
         o.timeoutGiven = true;
         return taken();
     }},
    {{"all", 'a', nullptr, "without HOST, every entry of the table, as ip neigh show nud all has it, not only its hosts"},
     [](Options& o, std::string_view) {
         o.table.addAll();
         o.tableChosen = true;
         return taken();
     }},
    {{"state", 0, "STATE[,...]",
      "without HOST, the entries in these states (permanent, reachable, stale, delay, probe, incomplete, failed, "
      "noarp, none, all), as ip neigh show nud chooses them",
      cli::Completion::Words, "permanent reachable stale delay probe incomplete failed noarp none all"},
     [](Options& o, std::string_view value) {
         if (std::optional<std::string> error = o.table.addStates(value))
             return refused(std::move(*error));
         o.tableChosen = true;
         return taken();
     }},
    {{"numeric", 'n', nullptr, "no reverse names"},
     cli::setFlag<Options, &Options::names, false>},
    {{"scan", 's', "CIDR|IFACE",
      "find the hosts on a directly connected IPv4 range, or on an interface's own subnets (and its IPv6 "
      "neighbours): one UDP datagram to each address's discard port, paced; -t ends it at the latest",
      cli::Completion::ScanTarget},
     [](Options& o, std::string_view value) {
         if (value.empty())
             return refused("--scan needs a range (10.0.0.0/24) or an interface");
         if (o.scanFile)
             return refused("--scan and --file exclude each other");
         o.scan = value;
         return taken();
     }},
    {{"file", 'f', "FILE",
      "scan the IPv4 addresses and ranges listed in FILE, one a line ('#' begins a comment; - reads standard "
      "input), as --scan scans one",
      cli::Completion::File},
     [](Options& o, std::string_view value) {
         if (value.empty())
             return refused("--file needs a file of targets, or - for standard input");
         if (!o.scan.empty())
             return refused("--scan and --file exclude each other");
         o.scan = value;
         o.scanFile = true;
         return taken();
     }},
    {{"force", 0, nullptr, "scan more than a /16 (65536 addresses) in all"},
     cli::setFlag<Options, &Options::force>},
    {{"stream", 0, nullptr,
      "with --scan, print each host as it answers (the default when standard output is a terminal) instead of "
      "all in address order at the end"},
     cli::setFlag<Options, &Options::stream>},
    {{"interface", 'I', "IFACE",
      "with --scan and CAP_NET_RAW, ask on IFACE, even for a range that is not one of its subnets (a device on "
      "factory settings)",
      cli::Completion::Interface},
     [](Options& o, std::string_view value) {
         if (value.empty())
             return refused("--interface needs an interface");
         o.interface = value;
         return taken();
     }},
    {{"rate", 0, "N", "with --scan and CAP_NET_RAW, send N ARP requests a second (default 500)"},
     [](Options& o, std::string_view value) {
         std::uint64_t rate = 0;
         if (!parseCount(std::string(value), rate) || rate > kMaxRate)
             return refused("invalid rate '" + std::string(value) + "': give requests a second, 1 to 1000000");
         o.rate = static_cast<std::uint32_t>(rate);
         return taken();
     }},
    {{"retry", 0, "N", "with --scan and CAP_NET_RAW, ask each silent address N times in all (default 2)"},
     [](Options& o, std::string_view value) {
         std::uint64_t tries = 0;
         if (!parseCount(std::string(value), tries) || tries > kMaxTries)
             return refused("invalid count '" + std::string(value) + "': give a whole number from 1 to 100");
         o.tries = static_cast<unsigned>(tries);
         return taken();
     }},
    {{"try-timeout", 0, "SECONDS",
      "with --scan and CAP_NET_RAW, how long each request waits for its reply before the next try (default 0.5)"},
     [](Options& o, std::string_view value) {
         std::chrono::milliseconds wait{};
         if (!parseSeconds(std::string(value), wait))
             return refused("invalid timeout '" + std::string(value) + "': give seconds above 0, at most 3600");
         o.tryTimeout = wait;
         return taken();
     }},
    {{"verbose", 'v', nullptr, "with --scan or --watch, say on standard error which way it runs (raw ARP or the kernel's; passive listening or not)"},
     cli::setFlag<Options, &Options::verbose>},
    {{"watch", 'w', nullptr, "print the events of the table's hosts as they happen (new, changed, gone) until interrupted"},
     cli::setFlag<Options, &Options::watch>},
    {{"count", 0, "N", "with --watch, end after N events"},
     [](Options& o, std::string_view value) {
         if (!parseCount(std::string(value), o.count))
             return refused("invalid count '" + std::string(value) + "': give a whole number above 0");
         return taken();
     }},
    {{"db", 0, "PATH",
      "with --watch or --history, the station database (default $XDG_STATE_HOME/quistral-nembrin/stations.db, "
      "else ~/.local/state/...)",
      cli::Completion::File},
     [](Options& o, std::string_view value) {
         if (value.empty())
             return refused("--db needs a file");
         o.db = std::string(value);
         return taken();
     }},
    {{"no-db", 0, nullptr, "with --watch, remember nothing: every host in the table at start is known, no other"},
     cli::setFlag<Options, &Options::noDb>},
    {{"history", 0, "MAC|HOST",
      "what the station database knows of a MAC (each address it had, where and when) or of a host's addresses "
      "(each MAC they had; a name is resolved), and the events of them"},
     [](Options& o, std::string_view value) {
         if (value.empty())
             return refused("--history needs a MAC or a host");
         o.history = std::string(value);
         return taken();
     }},
    {{"exec", 0, "PROGRAM",
      "with --watch, run PROGRAM (a path; no shell, no PATH search) for each event printed: the event in "
      "QUISTRAL_* variables and as a JSON object on its stdin, its output and failures told on stderr",
      cli::Completion::File},
     [](Options& o, std::string_view value) { return watchSetting(o, "exec", value); }},
    {{"exec-timeout", 0, "DURATION", "with --exec, kill a program still running after DURATION (default 10s)"},
     [](Options& o, std::string_view value) { return watchSetting(o, "exec-timeout", value); }},
    {{"exec-cooldown", 0, "DURATION",
      "with --exec, after a program ran for a MAC, run none for its events for DURATION (default 30s; 0: every "
      "event)"},
     [](Options& o, std::string_view value) { return watchSetting(o, "exec-cooldown", value); }},
    {{"exec-jobs", 0, "N", "with --exec, run at most N programs at once (default 4)"},
     [](Options& o, std::string_view value) { return watchSetting(o, "exec-jobs", value); }},
    {{"exec-queue", 0, "N",
      "with --exec, keep at most N events waiting for a program to end (default 64; 0: none); more are dropped "
      "and counted"},
     [](Options& o, std::string_view value) { return watchSetting(o, "exec-queue", value); }},
    {{"events", 0, "LIST",
      "with --watch, print only these events, comma-separated: new, new-address, changed, flip-flop, conflict, "
      "returned, gone, bogon, resync"},
     [](Options& o, std::string_view value) { return watchSetting(o, "events", value); }},
    {{"gone-after", 0, "DURATION",
      "with --watch, tell gone for a station unseen that long (90s, 10m, 12h, 30d), or at once when the kernel "
      "removes its entry (0); off by default"},
     [](Options& o, std::string_view value) { return watchSetting(o, "gone-after", value); }},
    {{"randomized", 0, "MODE",
      "with --watch, locally administered MACs: mark (the default), group (one station per interface and address "
      "while its MACs are such) or mute"},
     [](Options& o, std::string_view value) { return watchSetting(o, "randomized", value); }},
    {{"retention", 0, "DURATION",
      "with --watch, prune from the database the stations unseen and the events older than DURATION (30d, 1y is "
      "365d); off by default"},
     [](Options& o, std::string_view value) { return watchSetting(o, "retention", value); }},
    {{"import-arpwatch", 0, "FILE",
      "read arpwatch's station file (arp.dat) into the station database and exit",
      cli::Completion::File},
     [](Options& o, std::string_view value) {
         if (value.empty())
             return refused("--import-arpwatch needs a file");
         o.importArpwatch = std::string(value);
         return taken();
     }},
    {{"config", 0, "FILE",
      "with --watch, the settings file (default $XDG_CONFIG_HOME/quistral-nembrin/watch.conf, else "
      "~/.config/...)",
      cli::Completion::File},
     [](Options& o, std::string_view value) {
         if (value.empty())
             return refused("--config needs a file");
         o.config = std::string(value);
         return taken();
     }},
    {{"router", 'R', "AGENT",
      "read AGENT's neighbour tables over SNMP instead of this machine's (repeatable; host, host:port, "
      "udp6:[addr]:port); settings from net-snmp's snmp.conf",
      cli::Completion::Host},
     [](Options& o, std::string_view value) {
         if (value.empty())
             return refused("--router needs an agent (host, host:port, udp6:[addr]:port)");
         o.routers.emplace_back(value);
         return taken();
     }},
    {{"switch", 0, "AGENT",
      "for every MAC in the answer, the switch port where AGENT learned it, and its VLAN (repeatable; the edge "
      "port wins, other switches that see the MAC are its path); alone, the MACs the switches learned",
      cli::Completion::Host},
     [](Options& o, std::string_view value) {
         if (value.empty())
             return refused("--switch needs an agent (host, host:port, udp6:[addr]:port)");
         o.switches.emplace_back(value);
         return taken();
     }},
    {{"uplink-macs", 0, "N", "with --switch, a port that holds more than N MACs is an uplink (default 32; 0: none)"},
     [](Options& o, std::string_view value) {
         if (value == "0") {
             o.uplinkMacs = 0;
             return taken();
         }
         if (!parseCount(std::string(value), o.uplinkMacs))
             return refused("invalid count '" + std::string(value) + "': give a whole number");
         return taken();
     }},
    {{"per-vlan", 0, nullptr,
      "with --switch, also read each VLAN's own forwarding table (community@VLAN, v3 context vlan-N), "
      "as switches that index it per VLAN need; a walk per VLAN, all at once"},
     cli::setFlag<Options, &Options::perVlan>},
    {{"community", 0, "NAME", "with --router, the SNMPv2c community (else net-snmp's snmp.conf)"},
     [](Options& o, std::string_view value) {
         o.community = std::string(value);
         return taken();
     }},
    cli::kJsonOption<Options>,
    cli::kCsvOption<Options>,
    cli::kVendorDataOption<Options>,
    cli::kVendorCacheOption<Options>,
    cli::kNoVendorOption<Options>,
    {{"rebuild-vendor-index", 0, nullptr,
      "build the vendor index of --vendor-data afresh into --vendor-cache (as root by default the system's) "
      "and exit"},
     cli::setFlag<Options, &Options::rebuildIndex>},
    cli::kHelpOption<Options>,
    cli::kVersionOption<Options>,
};

constexpr cli::CommandText kText{
    "quistral-cli",
    "Usage: quistral-cli [OPTIONS] [HOST...]\n"
    "       quistral-cli [OPTIONS] -s CIDR|INTERFACE\n"
    "       quistral-cli [OPTIONS] -w [--count N]\n"
    "       quistral-cli [OPTIONS] --history MAC|HOST\n"
    "       quistral-cli [OPTIONS] --import-arpwatch FILE\n"
    "       quistral-cli [OPTIONS] -R AGENT... [--switch AGENT...] [HOST...]\n"
    "       quistral-cli [OPTIONS] --switch AGENT... [MAC...]\n"
    "Show the MAC address of each HOST (a host name, an IPv4 or an IPv6 address)\n"
    "from this machine's neighbour table; without HOST, show the whole table. A HOST\n"
    "that is a MAC address (02:1a:0b:ff:00:7e, 02-1a-0b-ff-00-7e,\n"
    "'02 - 1a - 0b - ff - 00 - 7e', 021a.0bff.007e, 021a0bff007e) gives every entry\n"
    "that holds it and its vendor; an OUI (b8:27:eb) gives its vendor. With -R, the\n"
    "same from the neighbour tables of SNMP agents.\n",
    "Exit status: 0 when every HOST has a MAC address (a scan: when a host answered;\n"
    "a watch: when it ends as asked), 1 when any has none or an interface named does\n"
    "not exist, 2 for bad usage or a system failure.\n",
    "HOST",
    cli::Completion::Host,
};

Taken takeHost(Options& options, std::string_view host)
{
    options.hosts.emplace_back(host);
    return taken();
}

std::optional<std::string> conflict(const Options& options)
{
    const bool scan = !options.scan.empty();
    if (options.rebuildIndex && !options.hosts.empty())
        return "--rebuild-vendor-index takes no HOST";
    if (options.watch && scan)
        return "--watch and --scan exclude each other";
    if ((options.watch || scan) && !options.hosts.empty())
        return std::string(options.watch ? "--watch" : "--scan") + " takes no HOST";
    if (options.tableChosen && (options.watch || scan || !options.hosts.empty() || !options.routers.empty()))
        return "-a/--all and --state choose the rows of this machine's table: they take no HOST, --watch, --scan "
               "or --router";
    if (options.count != 0 && !options.watch)
        return "--count goes with --watch";
    if (options.history
        && (options.watch || scan || !options.hosts.empty() || options.tableChosen || options.probe
            || !options.routers.empty() || !options.switches.empty() || options.noDb))
        return "--history reads the station database alone: it takes no HOST and no other mode";
    if (options.db && !options.watch && !options.history && !options.importArpwatch)
        return "--db goes with --watch, --history or --import-arpwatch";
    if (options.noDb && !options.watch)
        return "--no-db goes with --watch";
    if ((options.config || !options.watchSettings.empty()) && !options.watch)
        return "--config, --events, --gone-after, --randomized, --retention and --exec... go with --watch";
    if (options.importArpwatch
        && (options.watch || options.history || scan || !options.hosts.empty() || options.tableChosen
            || options.probe || !options.routers.empty() || !options.switches.empty() || options.noDb))
        return "--import-arpwatch fills the station database alone: it takes no HOST and no other mode";
    if (options.db && options.noDb)
        return "--db and --no-db exclude each other";
    if (options.force && !scan)
        return "--force goes with --scan";
    if (options.stream && !scan)
        return "--stream goes with --scan";
    if (!scan && (!options.interface.empty() || options.rate != 0 || options.tries != 0 || options.tryTimeout))
        return "-I/--interface, --rate, --retry and --try-timeout go with --scan";
    if (options.verbose && !scan && !options.watch)
        return "-v goes with --scan or --watch";
    if (options.probe && (options.watch || scan))
        return std::string("--probe and ") + (options.watch ? "--watch" : "--scan") + " exclude each other";
    if (!options.routers.empty() || !options.switches.empty()) {
        for (const auto& [given, name] : {std::pair{options.probe, "--probe"}, std::pair{scan, "--scan"},
                                          std::pair{options.watch, "--watch"}})
            if (given)
                return std::string(name) + " reads this machine's table: not with --router or --switch";
    } else if (options.community) {
        return "--community goes with --router or --switch";
    }
    if (options.perVlan && options.switches.empty())
        return "--per-vlan goes with --switch";
    return std::nullopt;
}

}  // namespace

Parsed parseOptions(int argc, char** argv)
{
    Parsed parsed = cli::parse<Options>({kOptions, takeHost, conflict}, Options{}, argc, argv);
    parsed.options.hosts = cli::joinSplitMacs(parsed.options.hosts);
    // Looked for only when vendor names are wanted, so that --no-vendor touches no vendor folder.
    if (parsed.options.vendorDirectory.empty() && (parsed.options.vendors || parsed.options.rebuildIndex))
        parsed.options.vendorDirectory = cli::defaultVendorDirectory();
    return parsed;
}

cli::CommandTable commandTable()
{
    return cli::describe<Options>(kText, kOptions);
}

}  // namespace quistral
