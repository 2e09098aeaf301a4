// iproute2's names for link types and operational states, as `ip -j link` prints them.
#pragma once

#include "platform/rtnl/records.h"

#include <cstdint>
#include <string>

namespace cli {

// "ether", "loopback", "ieee802.11", ...; "[N]" for a type without a name.
[[nodiscard]] std::string linkTypeName(std::uint16_t type);

// "UP", "DOWN", "LOWERLAYERDOWN", ...; "[N]" beyond the kernel's list.
[[nodiscard]] std::string operStateName(std::uint8_t state);

// The link's address as iproute2 writes it: dotted or IPv6 text for IP tunnels, colon form otherwise.
[[nodiscard]] std::string linkAddressText(std::uint16_t type, const platform::rtnl::MacAddress& address);

}  // namespace cli
