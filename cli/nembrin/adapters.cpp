// One link dump and one address dump, joined by interface index.
#include "cli/nembrin/adapters.h"

#include "platform/rtnl/adapter_links.h"

#include <algorithm>
#include <unordered_map>

namespace nembrin {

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
        if (!all && !platform::rtnl::isAdapter(link))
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
