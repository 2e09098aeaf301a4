// The scan's answers go out as host answers do, so that both read alike in text and in JSON.
#include "cli/quistral/scan_mode.h"

#include "cli/common/reverse_names.h"
#include "cli/common/standard_streams.h"
#include "cli/quistral/answer_output.h"
#include "cli/quistral/scan_plan.h"
#include "cli/quistral/subnet_scan.h"

#include <cstdio>

namespace quistral {

int runScanMode(platform::rtnl::RouteSocket& socket, const ScanSettings& settings, cli::VendorRegistry* vendors,
                cli::OutputBuffer& out)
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
    ScanResult result;
    if (std::optional<platform::rtnl::NetlinkError> failed = runScan(socket, plan, settings.timeout, result)) {
        cli::writeMessage("quistral-cli", platform::rtnl::describe(*failed));
        return 2;
    }
    for (const std::string& note : result.notes)
        cli::writeMessage("quistral-cli", note);
    if (settings.names) {
        std::vector<cli::HostAddress> addresses;
        for (const HostAnswer& host : result.hosts)
            addresses.push_back({host.address, 0});
        std::vector<std::optional<std::string>> names = cli::reverseNames(addresses);
        for (std::size_t i = 0; i < names.size(); ++i)
            result.hosts[i].name = std::move(names[i]);
    }
    if (vendors) {
        for (HostAnswer& host : result.hosts) {
            if (!host.mac.empty())
                host.vendor = vendors->lookup(host.mac);
        }
    }
    writeAnswers(result.hosts, settings.format, out);
    return result.hosts.empty() ? 1 : 0;
}

}  // namespace quistral
