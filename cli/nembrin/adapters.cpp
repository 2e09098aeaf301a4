// One link dump and one address dump, joined by interface index.
#include "cli/nembrin/adapters.h"

#include <linux/if.h>
#include <linux/if_arp.h>

#include <algorithm>
#include <unordered_map>

namespace nembrin {

bool isAdapter(const platform::rtnl::Link& link)
{
    if (link.flags & IFF_LOOPBACK)
        return false;
    switch (link.type) {
    case ARPHRD_LOOPBACK:
    case ARPHRD_TUNNEL:
    case ARPHRD_TUNNEL6:
    case ARPHRD_SIT:
    case ARPHRD_IPGRE:
    case ARPHRD_IP6GRE:
    case ARPHRD_NONE:
    case ARPHRD_VOID:
        return false;
    default:
        break;
    }
    return link.hasAddress && !link.address.empty();
}

std::optional<platform::rtnl::NetlinkError> listAdapters(platform::rtnl::RouteSocket& socket, bool all,
                                                         std::vector<Adapter>& adapters)
{
    std::vector<platform::rtnl::Link> links;
    if (auto error = socket.dumpLinks(links))
        return error;
    std::vector<platform::rtnl::InterfaceAddress> addresses;
    if (auto error = socket.dumpAddresses(0, addresses))
        return error;
    std::stable_sort(links.begin(), links.end(), [](const auto& a, const auto& b) { return a.index < b.index; });
    std::unordered_map<std::uint32_t, std::size_t> byIndex;
    for (platform::rtnl::Link& link : links) {
        if (!all && !isAdapter(link))
            continue;
        byIndex.emplace(link.index, adapters.size());
        adapters.push_back({std::move(link), {}, {}});
    }
    for (platform::rtnl::InterfaceAddress& address : addresses) {
        const auto found = byIndex.find(address.ifindex);
        if (found != byIndex.end())
            adapters[found->second].addresses.push_back(std::move(address));
    }
    return std::nullopt;
}

}  // namespace nembrin
