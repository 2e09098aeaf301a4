// Where the neighbours and links come from: the kernel through the core, or a fake in tests.
#pragma once

#include "platform/iphlpapi/netlink_status.h"
#include "platform/rtnl/records.h"
#include "platform/rtnl/route_socket.h"
#include "platform/rtnl/wireless_lookup.h"

#include <optional>
#include <vector>

namespace platform::iphlpapi {

class RouteSource {
public:
    virtual ~RouteSource() = default;
    // Hands the IPv4 neighbour table to visitor one by one, in the source's own order.
    [[nodiscard]] virtual std::optional<NetlinkError> neighbours(rtnl::NeighbourVisitor& visitor) = 0;
    // Replaces links with every link in the source's own order; wireless is set only where the
    // link record itself says so.
    [[nodiscard]] virtual std::optional<NetlinkError> links(std::vector<rtnl::Link>& links) = 0;
    // Whether the link is a wireless device, looked up beyond its record where need be.
    [[nodiscard]] virtual bool isWireless(const rtnl::Link& link) = 0;
};

// Reads the kernel of the calling thread's network namespace, one dump per call. Wireless
// Ethernet links are found in sysfs; one made for a single query looks there once for whether
// the machine has a wireless device at all.
class KernelRouteSource final : public RouteSource {
public:
    [[nodiscard]] std::optional<NetlinkError> neighbours(rtnl::NeighbourVisitor& visitor) override;
    [[nodiscard]] std::optional<NetlinkError> links(std::vector<rtnl::Link>& links) override;
    [[nodiscard]] bool isWireless(const rtnl::Link& link) override;

private:
    rtnl::WirelessLookup wireless_;
};

}  // namespace platform::iphlpapi
