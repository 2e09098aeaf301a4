// The scan's answers go out as host answers do, so that both read alike in text and in JSON.
#include "cli/quistral/scan_mode.h"

#include "cli/common/reverse_names.h"
#include "cli/common/standard_streams.h"
#include "cli/quistral/answer_output.h"
#include "cli/quistral/scan_plan.h"
#include "cli/quistral/scan_progress.h"
#include "cli/quistral/stop_signals.h"
#include "cli/quistral/subnet_scan.h"

#include <cstdio>
#include <optional>

namespace quistral {
namespace {

// Gives a host its vendor, and with names its reverse name (one lookup: a streamed host goes out alone).
void describeHost(HostAnswer& host, bool names, cli::VendorRegistry* vendors)
{
    if (names)
        host.name = cli::reverseNames({{host.address, 0}}).front();
    if (vendors && !host.mac.empty())
        host.vendor = vendors->lookup(host.mac);
}

}  // namespace

int runScanMode(platform::rtnl::RouteSocket& socket, const ScanSettings& settings, platform::packet::RawSockets& raw,
                cli::VendorRegistry* vendors, cli::OutputBuffer& out)
{
    ScanPlan plan;
    std::optional<platform::rtnl::NetlinkError> error;
    if (std::optional<std::string> refused = planScan(socket, settings.target, settings.family, settings.force, plan, error)) {
        if (error)
            cli::writeMessage("quistral-cli", platform::rtnl::describe(*error));
        else if (plan.noSuchInterface)
            cli::writeMessage("quistral-cli", *refused);
        else
            cli::writeMessage("quistral-cli", "cannot scan " + *refused);
        // A name that no interface has is answered as a HOST that none has: 1, as nembrin-cli does.
        return plan.noSuchInterface ? 1 : 2;
    }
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
    if (std::optional<platform::rtnl::NetlinkError> failed =
            runScan(socket, plan, settings.deadline, raw, toStream, &progress, result)) {
        progress.hide();
        cli::writeMessage("quistral-cli", platform::rtnl::describe(*failed));
        return 2;
    }
    progress.hide();
    for (const std::string& note : result.notes)
        cli::writeMessage("quistral-cli", note);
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
