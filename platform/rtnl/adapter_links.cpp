// The choice of adapters among the links.
#include "platform/rtnl/adapter_links.h"

#include <linux/if.h>
#include <linux/if_arp.h>

namespace platform::rtnl {

bool isAdapter(const Link& link)
{
    if (link.flags & IFF_LOOPBACK)
        return false;
    // Tunnel links can report their local endpoint as a link-layer address, so the address test at
    // the end would let them through; they are refused by type first.
    switch (link.type) {
    case ARPHRD_LOOPBACK:
    case ARPHRD_TUNNEL:
    case ARPHRD_TUNNEL6:
    case ARPHRD_SIT:
    case ARPHRD_IPGRE:
    case ARPHRD_IP6GRE:
    case ARPHRD_NONE:
    case ARPHRD_VOID:
        return false;
    default:
        break;
    }
    return link.hasAddress && !link.address.empty();
}

}  // namespace platform::rtnl
