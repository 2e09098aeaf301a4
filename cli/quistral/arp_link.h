// The link a raw scan asks on, as its requests need it: the interface's MAC, and the address of
// ours that they claim.
#pragma once

#include "cli/quistral/arp_scan.h"
#include "cli/quistral/scan_plan.h"
#include "platform/rtnl/route_socket.h"

#include <optional>
#include <string>

namespace quistral {

// Fills link for plan.v4Ifindex. Why ARP cannot be sent there (not an Ethernet link) comes back as
// the text to tell; a failure of netlink as error.
[[nodiscard]] std::optional<std::string> findArpLink(platform::rtnl::RouteSocket& socket, const ScanPlan& plan,
                                                     ArpLink& link,
                                                     std::optional<platform::rtnl::NetlinkError>& error);

}  // namespace quistral
