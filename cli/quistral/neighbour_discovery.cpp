// A neighbour answers an echo to a group from the address it would pick to reach the echo's
// source: the echo from each of our addresses draws its address of that prefix. Advertisements
// are taken only for the targets solicited here, so that another program's traffic adds no host.
#include "cli/quistral/neighbour_discovery.h"

#include "cli/quistral/discard_probe.h"
#include "cli/quistral/icmpv6_packets.h"

#include <linux/neighbour.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <random>

namespace quistral {
namespace {

using platform::rtnl::IpAddress;

// Finds IPv6 neighbours by sending echoes to a group and, with a raw socket, solicitations to
// single addresses. start must come first: it picks the sources, opens the socket and sends the
// first messages. The caller then drains replies with take and may call resolve for a replier
// without a MAC. The list of asked addresses ties the two directions together, since solicit adds
// to it and take checks advertisements against it.
IpAddress allNodes()
{
    IpAddress group;
    group.family = AF_INET6;
    group.bytes = {0xff, 0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x01};
    return group;
}

bool multicast(const IpAddress& address)
{
    return address.bytes[0] == 0xff;
}

bool unspecified(const IpAddress& address)
{
    return std::all_of(address.bytes.begin(), address.bytes.end(), [](std::uint8_t b) { return b == 0; });
}

}  // namespace

std::optional<std::string> NeighbourDiscovery::start(platform::rtnl::RouteSocket& socket, std::uint32_t ifindex,
                                                     platform::UniqueFd rawSocket, bool capable,
                                                     const std::vector<platform::rtnl::Neighbour>& table,
                                                     const std::vector<IpAddress>& own,
                                                     std::vector<IpAddress>& solicited)
{
    ifindex_ = ifindex;
    std::vector<platform::rtnl::InterfaceAddress> addresses;
    if (std::optional<platform::rtnl::NetlinkError> error = socket.dumpAddresses(AF_INET6, addresses))
        return "cannot read the interface's IPv6 addresses: " + platform::rtnl::describe(*error);
    std::vector<IpAddress> sources;
    for (const platform::rtnl::InterfaceAddress& address : addresses) {
        if (address.ifindex == ifindex && address.address.family == AF_INET6)
            sources.push_back(address.address);
    }
    // A link without IPv6 has no IPv6 neighbours to find.
    if (sources.empty())
        return std::nullopt;
    const auto linkLocal = std::find_if(sources.begin(), sources.end(), [](const IpAddress& a) { return a.isLinkLocal(); });
    // Solicitations go out from the link-local address where there is one, else from the first
    // address found.
    linkLocal_ = linkLocal != sources.end() ? *linkLocal : sources.front();
    if (std::optional<std::string> problem = socket_.open(std::move(rawSocket), capable, ifindex))
        return problem;
    // The MAC goes into solicitations, which only the raw socket can send, so echo sockets skip
    // this dump.
    if (raw()) {
        std::vector<platform::rtnl::Link> links;
        if (std::optional<platform::rtnl::NetlinkError> error =
                socket.dumpLinks(links, platform::rtnl::RouteSocket::WirelessLinks::AsReported))
            return "cannot read the interface's link-layer address: " + platform::rtnl::describe(*error);
        for (const platform::rtnl::Link& link : links) {
            if (link.index == ifindex)
                mac_ = link.address;
        }
    }
    identifier_ = static_cast<std::uint16_t>(std::random_device{}());
    std::optional<std::string> failed;
    std::size_t sent = 0;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        // The sequence number tells the sources apart: three addresses send 1, 2 and 3 under one
        // identifier.
        const std::vector<std::uint8_t> echo = echoRequest(identifier_, static_cast<std::uint16_t>(i + 1));
        // An address still in duplicate detection cannot be a source yet; the others go on.
        if (std::optional<std::string> problem = socket_.send(echo, allNodes(), sources[i]))
            failed = problem;
        else
            ++sent;
    }
    // One echo sent is enough to go on. When none went out, the last failure is the one reported.
    if (sent == 0)
        return "cannot send the ICMPv6 echo: " + failed.value_or("no source address");
    if (!raw())
        return std::nullopt;
    // Passes over entries of other links, groups, the all-zero address, entries that need no
    // resolution (NUD_NOARP), our own addresses and those already in solicited, so an address
    // listed twice is asked once.
    for (const platform::rtnl::Neighbour& entry : table) {
        const IpAddress& address = entry.address;
        if (entry.ifindex != ifindex || address.family != AF_INET6 || multicast(address) || unspecified(address)
            || (entry.state & NUD_NOARP) || std::find(own.begin(), own.end(), address) != own.end()
            || std::find(solicited.begin(), solicited.end(), address) != solicited.end())
            continue;
        // Only addresses whose solicitation went out are reported to the caller; a failed one is
        // left out and the loop goes on.
        if (!solicit(address))
            solicited.push_back(address);
    }
    return std::nullopt;
}

std::optional<std::string> NeighbourDiscovery::solicit(const IpAddress& target)
{
    // Recorded before sending, so that take accepts the advertisement however soon it comes;
    // asking again adds no second entry.
    if (std::find(asked_.begin(), asked_.end(), target) == asked_.end())
        asked_.push_back(target);
    return socket_.send(neighbourSolicitation(target, mac_), solicitedNodeGroup(target), linkLocal_);
}

std::optional<std::string> NeighbourDiscovery::resolve(const IpAddress& address)
{
    if (raw())
        return solicit(address);
    // The datagram's content does not matter: to deliver it, the kernel must first resolve the
    // address on this link, which fills its own table.
    return sendDiscardDatagram({address, ifindex_});
}

void NeighbourDiscovery::take(std::vector<NeighbourReply>& replies)
{
    if (fd() < 0)
        return;
    std::array<std::uint8_t, 1500> buffer;
    // The kernel replaces the identifier of an echo sent through a ping socket and delivers only
    // matching replies, so there is nothing to compare without a raw socket. A raw one also sees
    // replies to other programs' echoes.
    const std::optional<std::uint16_t> identifier = raw() ? std::optional(identifier_) : std::nullopt;
    while (std::optional<Icmpv6Socket::Received> received = socket_.receive(buffer)) {
        std::optional<Icmpv6Answer> answer =
            readIcmpv6Answer(received->message, received->source, received->hopLimit, identifier, mac_.size());
        // A reply must name one host; a group or the all-zero address cannot be a neighbour.
        if (!answer || multicast(answer->address) || unspecified(answer->address))
            continue;
        // Echo replies skip this check, since they come from addresses not known beforehand.
        if (answer->advertisement && std::find(asked_.begin(), asked_.end(), answer->address) == asked_.end())
            continue;
        replies.push_back({answer->address, answer->mac, answer->advertisement});
    }
}

}  // namespace quistral
