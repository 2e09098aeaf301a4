// A route source with scripted neighbours, links or failure, counting its calls.
#pragma once

#include "platform/iphlpapi/iphlpapi.h"
#include "platform/iphlpapi/route_source.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace qntest {

class FakeRouteSource final : public platform::iphlpapi::RouteSource {
public:
    std::optional<platform::iphlpapi::NetlinkError> neighbours(platform::rtnl::NeighbourVisitor& visitor) override;
    std::optional<platform::iphlpapi::NetlinkError> links(std::vector<platform::rtnl::Link>& links) override;
    bool isWireless(const platform::rtnl::Link& link) override;

    std::vector<platform::rtnl::Neighbour> rows;
    // Neighbours handed out before the source restarts, as an interrupted dump does.
    std::vector<platform::rtnl::Neighbour> rowsBeforeRestart;
    std::vector<platform::rtnl::Link> linkRecords;
    // Names of links that a look-up beyond their record finds wireless.
    std::set<std::string> wirelessNames;
    std::optional<platform::iphlpapi::NetlinkError> failure;
    int calls = 0;
    std::vector<std::string> wirelessLookups;  // names, in the order looked up
};

// The row the module makes of a neighbour of a.b.c.d on interface index with the MAC
// 02:00:a:b:c:d.
[[nodiscard]] MIB_IPNETROW ipNetRow(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d, DWORD index,
                                    DWORD type = MIB_IPNET_TYPE_DYNAMIC);

// A neighbour that the module should make the row of: its address and interface, the first
// dwPhysAddrLen bytes as its link-layer address, and a state of the row's type (permanent,
// reachable, failed, or none).
[[nodiscard]] platform::rtnl::Neighbour neighbourOf(const MIB_IPNETROW& row);
[[nodiscard]] std::vector<platform::rtnl::Neighbour> neighboursOf(const std::vector<MIB_IPNETROW>& rows);

}  // namespace qntest
