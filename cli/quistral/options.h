// quistral-cli's command line.
#pragma once

#include "cli/common/common_options.h"
#include "cli/quistral/neighbour_filter.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quistral {

struct Options : cli::CommonOptions {
    int family = 0;  // AF_UNSPEC, AF_INET (-4) or AF_INET6 (-6)
    bool probe = false;
    bool rebuildIndex = false;  // --rebuild-vendor-index
    bool names = true;  // -n/--numeric turns reverse names off
    std::chrono::milliseconds timeout{3000};
    bool watch = false;
    std::uint64_t count = 0;   // --count: events before --watch ends; 0: no end
    std::optional<std::string> db;  // --db: the station database; otherwise the user's own
    bool noDb = false;              // --no-db: a watch that remembers nothing
    std::optional<std::string> history;  // --history: a MAC or an address to look up in the database
    std::optional<std::string> config;   // --config: the watch's settings file instead of the user's
    std::optional<std::string> importArpwatch;  // --import-arpwatch: arpwatch's arp.dat into the database
    // Watch settings as the command line gives them, each KEY VALUE of the settings file (the
    // watch program parses them, with the file's).
    std::vector<std::pair<std::string, std::string>> watchSettings;
    std::string scan;          // --scan: a CIDR range or an interface; empty: no scan
    bool scanFile = false;     // -f/--file: scan names a file of targets ("-": standard input)
    bool force = false;        // --force: scan more than a /16 in all
    bool stream = false;       // --stream: print each host of a scan as it answers
    std::string interface;     // -I/--interface: the link a raw scan asks on
    std::uint32_t rate = 0;    // --rate: a raw scan's requests a second; 0: its default
    unsigned tries = 0;        // --retry: requests to each address in all; 0: the default
    std::optional<std::chrono::milliseconds> tryTimeout;  // --try-timeout
    bool verbose = false;      // -v/--verbose: say which way a scan runs
    std::vector<std::string> routers;      // -R/--router: read these agents' tables instead
    std::vector<std::string> switches;     // --switch: where these switches learned each MAC
    std::uint64_t uplinkMacs = 32;         // --uplink-macs: a port with more MACs is an uplink
    bool perVlan = false;                  // --per-vlan: each VLAN's view of the switches' tables too
    std::optional<std::string> community;  // --community: v2c, instead of net-snmp's configuration
    bool timeoutGiven = false;             // -t was given (the agents' deadline is longer by default)
    NeighbourFilter table;     // -a/--all, --state: which entries the whole table lists
    bool tableChosen = false;  // -a or --state was given
    std::vector<std::string> hosts;
};

using cli::ParseOutcome;
using Parsed = cli::Parsed<Options>;

[[nodiscard]] Parsed parseOptions(int argc, char** argv);

// The table that --help and the shell completions are made from.
[[nodiscard]] cli::CommandTable commandTable();

}  // namespace quistral
