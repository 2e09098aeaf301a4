// The kernel's IPv4 neighbours and links, read through the rtnetlink core.
#include "platform/iphlpapi/route_source.h"

#include <sys/socket.h>

namespace platform::iphlpapi {

std::optional<NetlinkError> KernelRouteSource::neighbours(rtnl::NeighbourVisitor& visitor)
{
    rtnl::RouteSocket socket;
    if (auto error = socket.open())
        return error;
    return socket.dumpNeighbours(AF_INET, visitor);
}

std::optional<NetlinkError> KernelRouteSource::links(std::vector<rtnl::Link>& links)
{
    rtnl::RouteSocket socket;
    if (auto error = socket.open())
        return error;
    // The adapter list looks up only the links it hands out.
    return socket.dumpLinks(links, rtnl::RouteSocket::WirelessLinks::AsReported);
}

bool KernelRouteSource::isWireless(const rtnl::Link& link)
{
    return wireless_.isWireless(link);
}

}  // namespace platform::iphlpapi
