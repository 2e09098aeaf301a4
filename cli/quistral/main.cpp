// quistral-cli: the MAC address of hosts on the local network, from the kernel's neighbour table.
#include "cli/common/host_input.h"
#include "cli/common/mac_input.h"
#include "cli/common/output_buffer.h"
#include "cli/common/standard_streams.h"
#include "cli/common/vendor_registry.h"
#include "cli/common/vendor_text.h"
#include "cli/quistral/answer_output.h"
#include "cli/quistral/host_lookup.h"
#include "cli/quistral/neighbour_table.h"
#include "cli/quistral/options.h"
#include "cli/quistral/scan_mode.h"
#include "cli/quistral/watch_program.h"
#include "cli/snmp/router_mode.h"
#include "platform/packet/capabilities.h"
#include "platform/packet/raw_sockets.h"
#include "platform/rtnl/route_socket.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <sys/socket.h>
#include <unistd.h>

namespace {

// Turns the command line into one run: help or version, rebuilding the vendor index, a router
// query, the watch, a scan, a lookup of given hosts, or a listing of the whole neighbour table.
// run tries these in a fixed order and the first that applies decides. Raw sockets are opened and
// capabilities dropped before a scan or watch begins. The modes that fill an output buffer here
// end in finish, so that a failed write changes the exit status.
constexpr int kAllFound = 0;
constexpr int kSomeMissing = 1;
constexpr int kFailure = 2;

constexpr const char* kProgram = "quistral-cli";

int systemFailure(const platform::rtnl::NetlinkError& error)
{
    cli::writeMessage(kProgram, platform::rtnl::describe(error));
    return kFailure;
}

int finish(cli::OutputBuffer& out, int status)
{
    // Output may still be buffered, so success is known only after this flush; a failed one
    // replaces whatever status the lookup gave, even 0.
    if (!out.flush()) {
        cli::writeMessage(kProgram, std::string("cannot write the output: ") + std::strerror(out.error()));
        return kFailure;
    }
    return status;
}

// Under a package's scripts, the root of the system being installed; empty for this one.
std::string dpkgRoot()
{
    const char* set = std::getenv("DPKG_ROOT");
    std::string root = set != nullptr ? set : "";
    // "/target/" becomes "/target", and a plain "/" becomes empty, which means this system.
    while (!root.empty() && root.back() == '/')
        root.pop_back();
    return root;
}

// Run by the package whenever the registry files change, and by anyone for their own cache.
int rebuildIndex(const quistral::Options& options)
{
    std::vector<std::string> problems;
    std::string path;
    if (std::optional<std::string> error =
            cli::rebuildVendorIndex(options.vendorDirectory, options.vendorCache, problems, path, dpkgRoot())) {
        cli::writeMessage(kProgram, "cannot write the vendor index: " + *error);
        return kFailure;
    }
    // Problems found in the registry files are only warnings: the index was written, so the status
    // stays 0.
    for (const std::string& problem : problems)
        cli::writeMessage(kProgram, "warning: " + problem);
    return kAllFound;
}

// A walk of a large table takes longer than a local answer: without -t, agents get 10 s.
constexpr std::chrono::milliseconds kAgentDeadline{10000};

int runRouter(const quistral::Options& options)
{
    cli::snmp::RouterQuery query;
    // Routers and switches are given as names alone; every one gets the same community from the
    // options.
    const auto agent = [&](const std::string& peer) {
        cli::snmp::AgentSpec spec;
        spec.peer = peer;
        spec.community = options.community;
        return spec;
    };
    for (const std::string& router : options.routers)
        query.agents.push_back(agent(router));
    for (const std::string& name : options.switches)
        query.switches.push_back(agent(name));
    query.uplinkMacs = options.uplinkMacs;
    query.perVlan = options.perVlan;
    query.hosts = options.hosts;
    query.family = options.family;
    query.names = options.names;
    query.format = options.format;
    // A time given with -t wins, even when it is shorter than the default for agents.
    query.timing.deadline = options.timeoutGiven ? options.timeout : kAgentDeadline;
    // Every try of a request fits in the deadline.
    query.timing.perTry = std::min(query.timing.perTry, query.timing.deadline / (query.timing.retries + 1));
    // Stays null when vendors are not wanted, and the null pointer tells runRouterMode so.
    std::unique_ptr<cli::VendorRegistry> vendors;
    if (options.vendors)
        vendors = std::make_unique<cli::VendorRegistry>(options.vendorDirectory, options.vendorCache);
    cli::OutputBuffer out;
    const int status = cli::snmp::runRouterMode(query, vendors.get(), out);
    if (vendors)
        cli::warnAboutVendorData(kProgram, options.vendorDirectory, *vendors);
    return finish(out, status);
}

int run(int argc, char** argv)
{
    const quistral::Parsed parsed = quistral::parseOptions(argc, argv);
    switch (parsed.outcome) {
    case quistral::ParseOutcome::Help:
        return cli::writeStandardOutput(kProgram, cli::helpText(quistral::commandTable()).c_str()) ? kAllFound : kFailure;
    case quistral::ParseOutcome::Version:
        return cli::writeStandardOutput(kProgram, "quistral-cli " QN_VERSION "\n") ? kAllFound : kFailure;
    case quistral::ParseOutcome::Usage:
        cli::writeMessage(kProgram, parsed.error);
        std::fprintf(stderr, "Try '%s --help' for more information.\n", kProgram);
        return kFailure;
    case quistral::ParseOutcome::Run:
        break;
    }
    const quistral::Options& options = parsed.options;
    // Rebuilding needs neither sockets nor a neighbour table, so it comes before all other modes.
    if (options.rebuildIndex)
        return rebuildIndex(options);
    if (!options.routers.empty() || !options.switches.empty())
        return runRouter(options);
    // The raw sockets first, while CAP_NET_RAW is held, then no capability at all: nothing that the
    // scan or the watch reads afterwards (a file, a variable, a packet) is read with one.
    const bool watching = options.watch && !options.history;
    platform::packet::RawSockets raw;
    // A scan limited to IPv4 asks for the packet socket alone, one limited to IPv6 for the ICMPv6
    // socket alone, and one without a family for both. A watch asks for the packet socket whatever
    // the family. Reading the history without a scan opens neither.
    if (watching || !options.scan.empty()) {
        raw = platform::packet::openRawSockets(
            {.packet = watching || options.family != AF_INET6, .icmp6 = !watching && options.family != AF_INET});
        // Must follow openRawSockets, which needs the capability; sockets already open keep
        // working without it. If dropping fails, the run ends here rather than go on with
        // privileges.
        if (std::optional<platform::packet::PacketError> error = platform::packet::dropCapabilities()) {
            cli::writeMessage(kProgram, platform::packet::describe(*error));
            return kFailure;
        }
    }
    // This must come before the route socket and the vendor registry, which the watch program does
    // not take from here; it gets the original arguments and the raw sockets.
    if (options.watch || options.history || options.importArpwatch)
        return quistral::runWatchProgram(argv, raw);

    platform::rtnl::RouteSocket socket;
    if (std::optional<platform::rtnl::NetlinkError> error = socket.open())
        return systemFailure(*error);
    std::unique_ptr<cli::VendorRegistry> vendors;
    if (options.vendors)
        vendors = std::make_unique<cli::VendorRegistry>(options.vendorDirectory, options.vendorCache);

    cli::OutputBuffer out;
    int status = kAllFound;
    if (!options.scan.empty()) {
        quistral::ScanSettings scan;
        scan.target = options.scan;
        scan.targetFile = options.scanFile;
        scan.family = options.family;
        scan.force = options.force;
        scan.names = options.names;
        scan.format = options.format;
        if (options.timeoutGiven)
            scan.deadline = options.timeout;
        // On a terminal rows are streamed without being asked for; into a pipe or file only with
        // the option.
        scan.stream = options.stream || isatty(STDOUT_FILENO) == 1;
        scan.interface = options.interface;
        // Zero stands for "not given" in rate and tries, so the scan's own defaults survive.
        if (options.rate != 0)
            scan.arp.rate = options.rate;
        if (options.tries != 0)
            scan.arp.tries = options.tries;
        if (options.tryTimeout)
            scan.arp.tryTimeout = *options.tryTimeout;
        // Copied after the timeout option has been applied, so that the ARP part ends by the same
        // deadline as the whole scan.
        scan.arp.deadline = scan.deadline;
        scan.verbose = options.verbose;
        status = quistral::runScanMode(socket, scan, raw, vendors.get(), out);
    } else if (options.hosts.empty()) {
        if (std::optional<platform::rtnl::NetlinkError> error =
                quistral::writeNeighbourTable(socket, options.family, options.table, options.format,
                                              vendors.get(), out))
            return systemFailure(*error);
    } else {
        quistral::HostLookup lookup(socket, {options.family, options.probe, options.names, options.timeout});
        std::vector<quistral::HostAnswer> answers = lookup.lookUpAll(options.hosts);
        for (quistral::HostAnswer& answer : answers) {
            // An answer without a MAC has nothing to look up and keeps its vendor field as
            // lookUpAll left it.
            if (vendors && !answer.mac.empty())
                answer.vendor = vendors->lookup(cli::vendorKey(answer.mac));
            if (answer.outcome == quistral::Outcome::Prefix)
                quistral::explainPrefix(answer, vendors != nullptr);
            // The worst outcome wins: a missing host raises the status only from 0, so answers
            // that are missing, system failure, missing give 1, 2 and again 2.
            if (answer.outcome == quistral::Outcome::SystemFailure)
                status = kFailure;
            else if (!answer.answered() && status == kAllFound)
                status = kSomeMissing;
        }
        quistral::writeAnswers(answers, options.format, out);
    }
    // Comes after all lookups, so that trouble met while reading the vendor data during them can
    // be reported too.
    if (vendors)
        cli::warnAboutVendorData(kProgram, options.vendorDirectory, *vendors);
    return finish(out, status);
}

}  // namespace

int main(int argc, char** argv)
{
    // Before any socket or file is opened, so that none of them becomes stdout or stderr.
    if (!cli::guardStandardDescriptors())
        return kFailure;
    // run has returned by the time statusAfterMessages sees its status, so every message of the
    // run has been written before the exit status is settled.
    return cli::statusAfterMessages(run(argc, argv));
}
