// Neighbour records turned into table rows.
#include "platform/iphlpapi/ip_net_row.h"

#include <linux/neighbour.h>

#include <algorithm>
#include <cstring>

namespace platform::iphlpapi {

// Builds one table row from a neighbour record: ipNetRow copies the index, the address and a
// capped link-layer address, then lets rowTypeForState pick the row type, where the first matching
// group of state bits decides.
DWORD rowTypeForState(std::uint16_t state)
{
    if (state & (NUD_PERMANENT | NUD_NOARP))
        return MIB_IPNET_TYPE_STATIC;
    if (state & (NUD_REACHABLE | NUD_STALE | NUD_DELAY | NUD_PROBE))
        return MIB_IPNET_TYPE_DYNAMIC;
    if (state & (NUD_INCOMPLETE | NUD_FAILED))
        return MIB_IPNET_TYPE_INVALID;
    return MIB_IPNET_TYPE_OTHER;
}

MIB_IPNETROW ipNetRow(const rtnl::Neighbour& neighbour)
{
    MIB_IPNETROW row;
    row.dwIndex = neighbour.ifindex;
    row.dwAddr = neighbour.address.v4NetworkOrder();
    // The row starts uninitialised, so a 6-byte address would otherwise leave two stray bytes
    // behind it.
    std::memset(row.bPhysAddr, 0, sizeof row.bPhysAddr);
    const auto bytes = neighbour.linkAddress.bytes();
    // A 20-byte address gives 8, a missing one 0.
    const std::size_t length = std::min<std::size_t>(bytes.size(), MAXLEN_PHYSADDR);
    std::memcpy(row.bPhysAddr, bytes.data(), length);
    row.dwPhysAddrLen = static_cast<DWORD>(length);
    row.dwType = rowTypeForState(neighbour.state);
    return row;
}

}  // namespace platform::iphlpapi
