// One address looked up on a router without walking its neighbour tables: the interface of the
// longest route that holds it, each prefix length's routes read by a walk bounded to that prefix,
// then the address's one row of each neighbour table on that interface, asked by GET.
#pragma once

#include "cli/snmp/varbind.h"
#include "platform/rtnl/ip_address.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace cli::snmp {

struct RouteProbe {
    std::vector<std::uint32_t> oid;  // a subtree that holds only routes to the prefix
    unsigned prefixLength = 0;
};

// For each prefix length, from the address's own down to 0: inetCidrRouteIfIndex under
// type.length.prefix.prefixLength, and for IPv4 ipCidrRouteIfIndex under prefix.mask too.
[[nodiscard]] std::vector<RouteProbe> routeProbes(const platform::rtnl::IpAddress& address);

// The interface of the longest route found; walked[i] is what probes[i]'s walk gave. A route
// without an interface (0: a blackhole, say) is passed over; nullopt when no route has one.
[[nodiscard]] std::optional<std::uint32_t> routeInterface(std::span<const RouteProbe> probes,
                                                          std::span<const Column* const> walked);

// The row indexes of address on ifindex: ipNetToPhysicalTable's ifIndex.type.length.address,
// ipNetToMediaTable's ifIndex.a.b.c.d (IPv4 only; empty otherwise).
[[nodiscard]] std::vector<std::uint32_t> physicalIndex(std::uint32_t ifindex, const platform::rtnl::IpAddress& address);
[[nodiscard]] std::vector<std::uint32_t> mediaIndex(std::uint32_t ifindex, const platform::rtnl::IpAddress& address);

}  // namespace cli::snmp
