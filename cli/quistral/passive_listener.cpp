// One socket on every interface rather than one per interface: the capability is gone by the time
// an interface comes, and a socket bound to all of them needs none to hear the new one.
#include "cli/quistral/passive_listener.h"

#include <linux/if_arp.h>
#include <sys/socket.h>

#include <algorithm>

namespace quistral {

std::optional<platform::packet::PacketError> PassiveListener::start(int family)
{
    const platform::packet::Filter filter = family == AF_INET    ? platform::packet::arpFilter()
                                            : family == AF_INET6 ? platform::packet::neighbourDiscoveryFilter()
                                                                 : platform::packet::arpOrNeighbourDiscoveryFilter();
    if (std::optional<platform::packet::PacketError> error = socket_.useRing())
        return error;
    return socket_.attach(0, platform::packet::untagged(filter));
}

std::optional<platform::packet::PacketError> PassiveListener::take(
    const std::map<std::uint32_t, platform::rtnl::Link>& links, std::vector<WireObservation>& seen)
{
    const auto ours = [&links](const platform::rtnl::MacAddress& mac) {
        return std::any_of(links.begin(), links.end(), [&mac](const auto& link) { return link.second.address == mac; });
    };
    // One batch a call, so that a flood of frames cannot hold the loop from the notifications.
    std::size_t handled = 0;
    if (std::optional<platform::packet::PacketError> error = socket_.receive(
            [&](const platform::packet::Frame& frame) {
                const auto link = links.find(static_cast<std::uint32_t>(frame.ifindex));
                if (link == links.end() || link->second.type != ARPHRD_ETHER || link->second.masterIndex != 0)
                    return;
                std::optional<WireSighting> sighting = readSighting(frame.bytes);
                if (sighting && !ours(sighting->mac))
                    seen.push_back({link->first, std::move(*sighting)});
            },
            handled))
        return error;
    return std::nullopt;
}

}  // namespace quistral
