// The source address is the interface's own in the subnet asked for, as the kernel would pick it;
// on a link whose subnets hold none of the range (a named interface), its first address; on a link
// without any, none, and the requests are probes that claim no address.
#include "cli/quistral/arp_link.h"

#include "cli/quistral/host_lookup.h"

#include <arpa/inet.h>
#include <net/if_arp.h>

#include <algorithm>

namespace quistral {

std::optional<std::string> findArpLink(platform::rtnl::RouteSocket& socket, const ScanPlan& plan, ArpLink& link,
                                       std::optional<platform::rtnl::NetlinkError>& error)
{
    std::vector<platform::rtnl::Link> links;
    if ((error = socket.dumpLinks(links, platform::rtnl::RouteSocket::WirelessLinks::AsReported)))
        return std::string();
    const auto found = std::find_if(links.begin(), links.end(),
                                    [&](const platform::rtnl::Link& l) { return l.index == plan.v4Ifindex; });
    if (found == links.end())
        return "its interface is gone";
    if (found->type != ARPHRD_ETHER || found->address.size() != link.mac.size())
        return found->name + " is not an Ethernet link";
    link.ifindex = static_cast<int>(found->index);
    link.dev = found->name;
    std::copy_n(found->address.bytes().begin(), link.mac.size(), link.mac.begin());

    std::vector<platform::rtnl::InterfaceAddress> addresses;
    if ((error = socket.dumpAddresses(AF_INET, addresses)))
        return std::string();
    link.source = 0;
    bool inSubnet = false;
    const std::uint32_t first = plan.v4.empty() ? 0 : plan.v4.front().first;
    for (const platform::rtnl::InterfaceAddress& address : addresses) {
        if (address.ifindex != plan.v4Ifindex || address.address.family != AF_INET || inSubnet)
            continue;
        const std::uint32_t own = ntohl(address.address.v4NetworkOrder());
        const std::uint32_t mask = address.prefixLength == 0 ? 0 : ~std::uint32_t{0} << (32 - address.prefixLength);
        inSubnet = (own & mask) == (first & mask);
        if (inSubnet || link.source == 0)
            link.source = own;
    }
    return std::nullopt;
}

}  // namespace quistral
