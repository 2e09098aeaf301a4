// The scan's answers go out as host answers do, so that both read alike in text and in JSON.
#include "cli/quistral/scan_mode.h"

#include "cli/common/reverse_names.h"
#include "cli/common/standard_streams.h"
#include "cli/quistral/address_cursor.h"
#include "cli/quistral/answer_output.h"
#include "cli/quistral/arp_link.h"
#include "cli/quistral/host_lookup.h"
#include "cli/quistral/scan_plan.h"
#include "cli/quistral/scan_progress.h"
#include "cli/quistral/scan_target_file.h"
#include "cli/quistral/stop_signals.h"
#include "cli/quistral/subnet_scan.h"

#include <fmt/format.h>
#include <arpa/inet.h>
#include <net/if.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <optional>

namespace quistral {
namespace {

constexpr const char* kProgram = "quistral-cli";

// Gives a host its vendor, and with names its reverse name (one lookup: a streamed host goes out alone).
void describeHost(HostAnswer& host, bool names, cli::VendorRegistry* vendors)
{
    if (names)
        host.name = cli::reverseNames({{host.address, 0}}).front();
    if (vendors && !host.mac.empty())
        host.vendor = vendors->lookup(host.mac);
}

// Refuses (the exit status) or fills plan; -I names the link before the plan is made.
std::optional<int> plan(platform::rtnl::RouteSocket& socket, const ScanSettings& settings, ScanPlan& plan)
{
    if (!settings.interface.empty()) {
        plan.chosenIfindex = settings.interface.size() < IF_NAMESIZE ? if_nametoindex(settings.interface.c_str()) : 0;
        if (plan.chosenIfindex == 0) {
            cli::writeMessage(kProgram, settings.interface, "no such interface");
            return 1;
        }
    }
    std::optional<platform::rtnl::NetlinkError> error;
    std::optional<std::string> refused;
    if (settings.targetFile) {
        // Read only now, with no capability left.
        std::vector<PlanTarget> targets;
        if (std::optional<std::string> problem = readTargetFile(settings.target, targets)) {
            cli::writeMessage(kProgram, *problem);
            return 2;
        }
        const std::string label = settings.target == "-" ? "standard input" : settings.target;
        refused = planScanList(socket, targets, label, settings.family, settings.force, plan, error);
    } else {
        refused = planScan(socket, settings.target, settings.family, settings.force, plan, error);
    }
    if (refused) {
        if (error)
            cli::writeMessage(kProgram, platform::rtnl::describe(*error));
        else if (plan.noSuchInterface)
            cli::writeMessage(kProgram, *refused);
        else
            cli::writeMessage(kProgram, "cannot scan " + *refused);
        // A name that no interface has is answered as a HOST that none has: 1, as nembrin-cli does.
        return plan.noSuchInterface ? 1 : 2;
    }
    return std::nullopt;
}

// Why the raw way cannot run, or nullopt when it can (and link is filled).
std::optional<std::string> rawRefusal(platform::rtnl::RouteSocket& socket, const platform::packet::RawSockets& raw,
                                      const ScanPlan& plan, ArpLink& link,
                                      std::optional<platform::rtnl::NetlinkError>& error)
{
    if (!raw.capable)
        return std::string("no CAP_NET_RAW");
    if (!raw.packet.isOpen())
        return raw.problems.empty() ? std::string("no packet socket") : platform::packet::describe(raw.problems.front());
    return findArpLink(socket, plan, link, error);
}

// The line that ends a scan's text, as arp-scan's does.
void writeSummary(std::uint64_t scanned, std::chrono::steady_clock::duration elapsed, std::size_t answered,
                  cli::OutputBuffer& out)
{
    const double seconds = std::chrono::duration<double>(elapsed).count();
    out.append(fmt::format("\n{} addresses scanned in {:.3f} seconds ({:.2f} addresses/s): {} answered\n", scanned,
                           seconds, seconds > 0 ? static_cast<double>(scanned) / seconds : 0.0, answered));
}

}  // namespace

int runScanMode(platform::rtnl::RouteSocket& socket, const ScanSettings& settings, platform::packet::RawSockets& raw,
                cli::VendorRegistry* vendors, cli::OutputBuffer& out)
{
    ScanPlan scanPlan;
    if (std::optional<int> refused = plan(socket, settings, scanPlan))
        return *refused;
    ArpLink link;
    std::optional<platform::rtnl::NetlinkError> error;
    std::optional<std::string> notRaw = std::string("no IPv4 address to ask for");
    if (!scanPlan.v4.empty())
        notRaw = rawRefusal(socket, raw, scanPlan, link, error);
    if (error) {
        cli::writeMessage(kProgram, platform::rtnl::describe(*error));
        return 2;
    }
    const std::string dev = interfaceName(scanPlan.v4Ifindex);
    if (scanPlan.offLink) {
        if (notRaw) {
            cli::writeMessage(kProgram, "cannot scan " + scanPlan.label + " on " + dev + ": it is not on " + dev
                                            + ", and only raw ARP asks there (" + *notRaw + ")");
            return 2;
        }
        cli::writeMessage(kProgram, "note: " + scanPlan.label + " is not on " + dev + ": asked there all the same");
    }
    if (settings.verbose && !scanPlan.v4.empty()) {
        if (notRaw)
            cli::writeMessage(kProgram, "scanning " + scanPlan.label + " through the kernel's neighbour table (a sweep: "
                                            + *notRaw + ")");
        else
            cli::writeMessage(kProgram, "scanning " + scanPlan.label + " by raw ARP on " + link.dev);
    }
    if (settings.verbose && scanPlan.v6Ifindex != 0)
        cli::writeMessage(kProgram, "asking the IPv6 neighbours of " + scanPlan.v6Dev
                                        + (raw.icmp6 ? " through a raw ICMPv6 socket"
                                                     : " through ICMPv6 echo sockets (no raw ICMPv6 socket)"));
    catchStopSignals();
    ScanResult result;
    ScanProgress progress;
    std::optional<AnswerStream> stream;
    HostStream toStream;
    bool written = true;
    if (settings.stream) {
        stream.emplace(settings.format, out);
        toStream = [&](HostAnswer&& host) {
            describeHost(host, settings.names, vendors);
            progress.hide();
            written = written && stream->write(host);
        };
    }
    const auto start = std::chrono::steady_clock::now();
    std::uint64_t scanned = askedCount(scanPlan);
    if (!notRaw) {
        ArpScanCounts counts;
        if (std::optional<platform::packet::PacketError> failed =
                runArpScan(raw.packet, link, scanPlan, settings.arp, toStream, &progress, result, counts)) {
            progress.hide();
            cli::writeMessage(kProgram, platform::packet::describe(*failed));
            return 2;
        }
        scanned = counts.scanned;
        // The link's IPv6 neighbours are still the kernel's to find.
        scanPlan.v4.clear();
    }
    if (result.stoppedBy == 0 && (notRaw || scanPlan.v6Ifindex != 0)) {
        ScanResult swept;
        if (std::optional<platform::rtnl::NetlinkError> failed =
                runScan(socket, scanPlan, settings.deadline, raw, toStream, &progress, swept)) {
            progress.hide();
            cli::writeMessage(kProgram, platform::rtnl::describe(*failed));
            return 2;
        }
        result.hosts.insert(result.hosts.end(), std::make_move_iterator(swept.hosts.begin()),
                            std::make_move_iterator(swept.hosts.end()));
        result.notes.insert(result.notes.end(), swept.notes.begin(), swept.notes.end());
        result.answered += swept.answered;
        result.stoppedBy = swept.stoppedBy;
        result.incomplete = swept.incomplete;
    }
    const auto elapsed = std::chrono::steady_clock::now() - start;
    progress.hide();
    for (const std::string& note : result.notes)
        cli::writeMessage(kProgram, note);
    if (stream) {
        stream->finish();
    } else {
        if (settings.names) {
            std::vector<cli::HostAddress> addresses;
            for (const HostAnswer& host : result.hosts)
                addresses.push_back({host.address, 0});
            std::vector<std::optional<std::string>> names = cli::reverseNames(addresses);
            for (std::size_t i = 0; i < names.size(); ++i)
                result.hosts[i].name = std::move(names[i]);
        }
        for (HostAnswer& host : result.hosts)
            describeHost(host, false, vendors);
        writeAnswers(result.hosts, settings.format, out);
    }
    if (settings.format == cli::Format::Text)
        writeSummary(scanned, elapsed, result.answered, out);
    // Interrupted: what was found is out, and the status says how the scan ended (128 + signal, as a
    // shell reports a command killed by it).
    if (result.stoppedBy != 0)
        return 128 + result.stoppedBy;
    // A part left out (IPv6 not allowed) is a failure, whatever the other part found: "no host"
    // would be untrue of the part not asked, and "a host" would hide that it was not.
    if (result.incomplete)
        return 2;
    return result.answered == 0 ? 1 : 0;
}

}  // namespace quistral
