// One link dump and one address dump, joined by interface index.
#include "cli/nembrin/adapters.h"

#include "platform/rtnl/adapter_links.h"

#include <algorithm>
#include <unordered_map>

namespace nembrin {

// Dumps the links first and the addresses second and returns at the first error, so a failed call
// can leave the list partly filled. The links are then sorted by index, chosen by filter or by
// requested name, and given their addresses through a map from interface index to position. Every
// dumped link stays in the list, chosen or not.
std::optional<platform::rtnl::NetlinkError> listAdapters(platform::rtnl::RouteSocket& socket,
                                                         const AdapterQuery& query, AdapterList& list)
{
    std::vector<platform::rtnl::Link>& links = list.links;
    if (auto error = socket.dumpLinks(links))
        return error;
    std::vector<platform::rtnl::InterfaceAddress> addresses;
    if (auto error = socket.dumpAddresses(0, addresses))
        return error;
    std::stable_sort(links.begin(), links.end(), [](const auto& a, const auto& b) { return a.index < b.index; });
    std::vector<Adapter>& adapters = list.adapters;
    if (query.names.empty()) {
        for (const platform::rtnl::Link& link : links) {
            if (query.all || platform::rtnl::isAdapter(link))
                adapters.push_back({link, {}, {}});
        }
    } else {
        for (const std::string& name : query.names) {
            const auto link = std::find_if(links.begin(), links.end(), [&](const auto& l) { return l.name == name; });
            // A link asked for twice is listed once: "eth0 lo eth0" gives eth0, then lo. The names
            // that no link has are not compared this way.
            const bool listed = std::any_of(adapters.begin(), adapters.end(),
                                            [&](const Adapter& adapter) { return adapter.link.name == name; });
            if (link == links.end())
                list.missing.push_back(name);
            else if (!listed)
                adapters.push_back({*link, {}, {}});
        }
    }
    // The map holds positions in adapters, so that vector must not be reordered after this point.
    // Addresses of links that were not chosen find no position and are dropped.
    std::unordered_map<std::uint32_t, std::size_t> byIndex;
    for (std::size_t i = 0; i < adapters.size(); ++i)
        byIndex.emplace(adapters[i].link.index, i);
    for (platform::rtnl::InterfaceAddress& address : addresses) {
        const auto found = byIndex.find(address.ifindex);
        if (found != byIndex.end())
            adapters[found->second].addresses.push_back(std::move(address));
    }
    return std::nullopt;
}

}  // namespace nembrin
