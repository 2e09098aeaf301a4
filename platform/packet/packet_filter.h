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
// program, for frames that carried no VLAN tag: a socket on every interface sees a tagged frame on
// its parent link too, where the VLAN's own link shows it untagged.
[[nodiscard]] Filter untagged(const Filter& program);

}  // namespace platform::packet
