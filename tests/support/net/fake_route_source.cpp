// Scripted route source for the logic tests and the fake IP Helper module.
#include "tests/support/net/fake_route_source.h"

#include <linux/neighbour.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>
#include <span>

namespace qntest {

using platform::iphlpapi::NetlinkError;
using platform::rtnl::Link;
using platform::rtnl::Neighbour;

std::optional<NetlinkError> FakeRouteSource::neighbours(platform::rtnl::NeighbourVisitor& visitor)
{
    // One counter serves both neighbours and links, and failed calls count as well.
    ++calls;
    if (failure)
        return failure;
    // Plays a dump that breaks off: the visitor takes these rows, is told to restart, and then
    // gets the full list. A visitor that ignored the restart would end up with both sets.
    if (!rowsBeforeRestart.empty()) {
        for (const Neighbour& row : rowsBeforeRestart)
            visitor.take(row);
        visitor.restart();
    }
    for (const Neighbour& row : rows)
        visitor.take(row);
    return std::nullopt;
}

std::optional<NetlinkError> FakeRouteSource::links(std::vector<Link>& out)
{
    ++calls;
    if (failure)
        return failure;
    // Replaces whatever the caller had in out; on the failure path above, out is left alone.
    out = linkRecords;
    return std::nullopt;
}

bool FakeRouteSource::isWireless(const Link& link)
{
    // Logged on each call, even when the record itself already says wireless, so the list shows
    // what was asked and not how it was decided.
    wirelessLookups.push_back(link.name);
    return link.wireless || wirelessNames.count(link.name) != 0;
}

MIB_IPNETROW ipNetRow(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d, DWORD index, DWORD type)
{
    MIB_IPNETROW row{};
    row.dwIndex = index;
    row.dwPhysAddrLen = 6;
    const BYTE mac[6] = {0x02, 0, a, b, c, d};
    std::memcpy(row.bPhysAddr, mac, sizeof mac);
    const std::uint8_t address[4] = {a, b, c, d};
    // Copying the bytes in order gives network byte order on a host of either endianness; building
    // the number with shifts would not.
    std::memcpy(&row.dwAddr, address, sizeof address);
    row.dwType = type;
    return row;
}

Neighbour neighbourOf(const MIB_IPNETROW& row)
{
    Neighbour n;
    n.address = platform::rtnl::IpAddress::v4(row.dwAddr);
    n.ifindex = row.dwIndex;
    n.hasLinkAddress = true;
    // The length is capped at the size of bPhysAddr, so a row with an oversized dwPhysAddrLen
    // cannot make the span read past the array.
    n.linkAddress = platform::rtnl::MacAddress(
        std::span<const std::uint8_t>(row.bPhysAddr, std::min<std::size_t>(row.dwPhysAddrLen, MAXLEN_PHYSADDR)));
    switch (row.dwType) {
    case MIB_IPNET_TYPE_STATIC:
        n.state = NUD_PERMANENT;
        break;
    case MIB_IPNET_TYPE_DYNAMIC:
        n.state = NUD_REACHABLE;
        break;
    case MIB_IPNET_TYPE_INVALID:
        n.state = NUD_FAILED;
        break;
    // A type outside the three above becomes a neighbour with no state, which lets tests feed in
    // rows of some other type.
    default:
        n.state = NUD_NONE;
        break;
    }
    return n;
}

std::vector<Neighbour> neighboursOf(const std::vector<MIB_IPNETROW>& rows)
{
    std::vector<Neighbour> result;
    for (const MIB_IPNETROW& row : rows)
        result.push_back(neighbourOf(row));
    return result;
}

}  // namespace qntest
