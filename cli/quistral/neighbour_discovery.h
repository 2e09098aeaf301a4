// The IPv6 part of an interface's scan: an echo to all nodes (ff02::1) from each of the
// interface's own addresses, so that each neighbour answers from its address of each prefix, its
// link-local one and its global ones alike. With a raw socket, neighbour solicitations too: to
// the addresses the table knows, and to repliers whose MAC the table lacks; those leave the
// kernel's table alone. Without one, the echo socket, and the kernel resolves each replier.
#pragma once

#include "cli/common/host_resolver.h"
#include "cli/quistral/icmpv6_socket.h"
#include "platform/rtnl/records.h"
#include "platform/rtnl/route_socket.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quistral {

struct NeighbourReply {
    platform::rtnl::IpAddress address;
    platform::rtnl::MacAddress mac;  // from an advertisement; empty for an echo reply
    bool advertisement = false;
};

class NeighbourDiscovery {
public:
    // Opens the socket (rawSocket, when valid, else echo sockets; capable: whether CAP_NET_RAW was
    // held, for the message) and sends the echoes; with a raw socket also a solicitation to each
    // address of ifindex in table that is not own (solicited gets them). nullopt on success;
    // otherwise why IPv6 cannot be scanned, in words.
    [[nodiscard]] std::optional<std::string> start(platform::rtnl::RouteSocket& socket, std::uint32_t ifindex,
                                                   platform::UniqueFd rawSocket, bool capable,
                                                   const std::vector<platform::rtnl::Neighbour>& table,
                                                   const std::vector<platform::rtnl::IpAddress>& own,
                                                   std::vector<platform::rtnl::IpAddress>& solicited);

    [[nodiscard]] bool raw() const { return socket_.raw(); }
    [[nodiscard]] int fd() const { return socket_.fd(); }

    // Asks for the MAC of a replier that the table has none for: a solicitation from the raw
    // socket, else a datagram that makes the kernel ask. nullopt when it went out.
    [[nodiscard]] std::optional<std::string> resolve(const platform::rtnl::IpAddress& address);

    // The replies queued now: echo replies, and advertisements for the addresses solicited.
    void take(std::vector<NeighbourReply>& replies);

private:
    [[nodiscard]] std::optional<std::string> solicit(const platform::rtnl::IpAddress& target);

    Icmpv6Socket socket_;
    std::uint32_t ifindex_ = 0;
    platform::rtnl::MacAddress mac_;           // the link's own, for the solicitations
    platform::rtnl::IpAddress linkLocal_;       // their source
    std::uint16_t identifier_ = 0;
    std::vector<platform::rtnl::IpAddress> asked_;  // solicited, so advertisements of others are passed over
};

}  // namespace quistral
