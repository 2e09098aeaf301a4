// Parser of neighbour messages; reads nothing it has not checked the length of.
#include "platform/iphlpapi/neighbour_parser.h"

#include <linux/neighbour.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>

namespace platform::iphlpapi {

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

std::optional<MIB_IPNETROW> parseNeighbour(Bytes message, std::string_view* malformed)
{
    const auto fail = [malformed](std::string_view reason) -> std::optional<MIB_IPNETROW> {
        if (malformed)
            *malformed = reason;
        return std::nullopt;
    };

    const auto header = readMessageHeader(message);
    if (!header)
        return std::nullopt;
    if (header->nlmsg_type != RTM_NEWNEIGH)
        return std::nullopt;
    const auto body = splitMessage(message, *header, sizeof(ndmsg));
    if (!body) {
        // Too short to say its family: it cannot be trusted to be someone else's.
        return fail("neighbour message shorter than its header");
    }
    ndmsg neighbour;
    std::memcpy(&neighbour, body->family.data(), sizeof neighbour);
    if (neighbour.ndm_family != AF_INET)
        return std::nullopt;

    // Only two attributes matter; a walk without a table keeps the dump of a large table cheap.
    std::optional<Bytes> destination;
    std::optional<Bytes> lladdr;
    AttributeReader reader(body->attributes);
    Attribute attribute;
    while (reader.next(attribute)) {
        if (attribute.type == NDA_DST)
            destination = attribute.payload;
        else if (attribute.type == NDA_LLADDR)
            lladdr = attribute.payload;
    }
    if (const auto reason = reader.malformed())
        return fail(*reason);
    if (!destination)
        return fail("neighbour message without an address");
    if (destination->size() != sizeof(DWORD))
        return fail("neighbour address of the wrong length");

    // Fixed-size copies: on a table of 100 000 rows, variable-length ones show in the profile.
    MIB_IPNETROW row;
    row.dwIndex = static_cast<DWORD>(neighbour.ndm_ifindex);
    std::memcpy(&row.dwAddr, destination->data(), sizeof row.dwAddr);
    std::memset(row.bPhysAddr, 0, sizeof row.bPhysAddr);
    row.dwPhysAddrLen = 0;
    if (lladdr) {
        const std::size_t length = lladdr->size();
        if (length >= MAXLEN_PHYSADDR) {
            std::memcpy(row.bPhysAddr, lladdr->data(), MAXLEN_PHYSADDR);
        } else if (length == 6) {
            std::memcpy(row.bPhysAddr, lladdr->data(), 6);
        } else {
            for (std::size_t i = 0; i < length; ++i)
                row.bPhysAddr[i] = (*lladdr)[i];
        }
        row.dwPhysAddrLen = static_cast<DWORD>(std::min<std::size_t>(length, MAXLEN_PHYSADDR));
    }
    row.dwType = rowTypeForState(neighbour.ndm_state);
    return row;
}

}  // namespace platform::iphlpapi
