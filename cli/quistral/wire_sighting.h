// What an ARP or neighbour discovery frame says of its sender: a MAC answering for an address.
#pragma once

#include "platform/rtnl/ip_address.h"
#include "platform/rtnl/mac_address.h"

#include <cstdint>
#include <optional>
#include <span>

namespace quistral {

struct WireSighting {
    platform::rtnl::IpAddress address;
    platform::rtnl::MacAddress mac;
};

// From an Ethernet frame: an ARP packet's sender; a neighbour solicitation's, router
// solicitation's or router advertisement's source with its source link-layer address option; a
// neighbour advertisement's target with its target link-layer address option, or, for one that
// overrides (O) and carries none, the frame's source. Nothing for a probe that claims no address
// (an ARP sender of 0.0.0.0, a solicitation from ::), for neighbour discovery that a router may
// have forwarded (hop limit under 255, RFC 4861) or that is malformed, and for anything else.
[[nodiscard]] std::optional<WireSighting> readSighting(std::span<const std::uint8_t> frame);

}  // namespace quistral
