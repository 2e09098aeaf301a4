// What --scan sweeps: a CIDR range or an interface's own IPv4 subnets, checked to be directly
// connected and of a size that is meant, before anything is sent.
#pragma once

#include "platform/rtnl/route_socket.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quistral {

inline constexpr unsigned kLargestUnforcedPrefix = 16;  // a /16: 65 536 addresses

struct ScanPlan {
    std::vector<std::uint32_t> v4;   // the IPv4 addresses to ask for, host order, ascending, ours left out
    std::string label;               // the range or interface as given, for messages
    std::uint32_t v6Ifindex = 0;     // an interface scan: the link whose IPv6 neighbours are asked too
    std::string v6Dev;
    std::vector<platform::rtnl::IpAddress> own;  // this machine's addresses, never reported
    bool noSuchInterface = false;    // refused: the target names an interface this machine lacks
};

// Fills plan for target ("10.0.0.0/24", "10.0.0.7", or an interface name). A refusal comes back as
// the message to show: not a range or interface, not directly connected, too large without force.
// A failure of netlink itself comes back as error.
[[nodiscard]] std::optional<std::string> planScan(platform::rtnl::RouteSocket& socket, const std::string& target,
                                                  int family, bool force, ScanPlan& plan,
                                                  std::optional<platform::rtnl::NetlinkError>& error);

}  // namespace quistral
