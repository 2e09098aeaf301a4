// The ICMPv6 messages an IPv6 scan sends and reads, as bytes: an echo request, a neighbour
// solicitation, and what an echo reply or a neighbour advertisement says. No socket here, so that
// a test can feed crafted messages.
#pragma once

#include "platform/rtnl/ip_address.h"
#include "platform/rtnl/mac_address.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace quistral {

// ff02::1:ffXX:XXXX, the group a host listens on for solicitations of target.
[[nodiscard]] platform::rtnl::IpAddress solicitedNodeGroup(const platform::rtnl::IpAddress& target);

// The kernel fills in the checksum of every ICMPv6 message it sends, raw or not.
[[nodiscard]] std::vector<std::uint8_t> echoRequest(std::uint16_t identifier, std::uint16_t sequence);
// With source as its source link-layer address option; without one when source is empty.
[[nodiscard]] std::vector<std::uint8_t> neighbourSolicitation(const platform::rtnl::IpAddress& target,
                                                              const platform::rtnl::MacAddress& source);

struct Icmpv6Answer {
    platform::rtnl::IpAddress address;  // the replier, or the advertised target
    platform::rtnl::MacAddress mac;     // an advertisement's target link-layer address
    bool advertisement = false;
};

// One received message from source with its hop limit: an echo reply (with identifier, unless
// any identifier goes, as on a socket whose kernel matched it already), or a neighbour
// advertisement that came with hop limit 255, as one from the link itself does, and carries its
// target's link-layer address of the link's length (linkLength bytes; the option pads it).
// nullopt for anything else.
[[nodiscard]] std::optional<Icmpv6Answer> readIcmpv6Answer(std::span<const std::uint8_t> message,
                                                           const platform::rtnl::IpAddress& source, int hopLimit,
                                                           std::optional<std::uint16_t> identifier,
                                                           std::size_t linkLength);

}  // namespace quistral
