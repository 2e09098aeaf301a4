// The module's edge for neighbours: a core neighbour record as the platform's table row.
#pragma once

#include "platform/iphlpapi/iphlpapi.h"
#include "platform/rtnl/records.h"

#include <cstdint>

namespace platform::iphlpapi {

// MIB_IPNET_TYPE_STATIC for permanent or no-ARP entries, DYNAMIC for reachable, stale, delay
// or probe, INVALID for incomplete or failed, OTHER for the rest; the bits are tested in that
// order.
[[nodiscard]] DWORD rowTypeForState(std::uint16_t state);

// The row of an IPv4 neighbour: its first MAXLEN_PHYSADDR link-layer address bytes, the rest
// zero, and that many as the length.
[[nodiscard]] MIB_IPNETROW ipNetRow(const rtnl::Neighbour& neighbour);

}  // namespace platform::iphlpapi
