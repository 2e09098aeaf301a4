// Classic BPF programs for packet sockets, so that the kernel queues only the frames a reader wants
// and drops the rest before they are copied.
#pragma once

#include <linux/filter.h>

#include <vector>

namespace platform::packet {

// A whole program; any other one may be attached as well.
using Filter = std::vector<sock_filter>;

// Frames of every ARP operation (Ethernet type 0x0806).
[[nodiscard]] Filter arpFilter();
// IPv6 neighbour discovery: ICMPv6 types 133 to 137 (router and neighbour solicitations and
// advertisements, redirects) directly after the IPv6 header, as RFC 4861 sends them.
[[nodiscard]] Filter neighbourDiscoveryFilter();
// Either of the two.
[[nodiscard]] Filter arpOrNeighbourDiscoveryFilter();

}  // namespace platform::packet
