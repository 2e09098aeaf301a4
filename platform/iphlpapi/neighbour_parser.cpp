// Parser of neighbour messages; reads nothing it has not checked the length of.
#include "platform/iphlpapi/neighbour_parser.h"

#include <linux/neighbour.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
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
    const auto body = splitMessage(message, sizeof(ndmsg));
    if (!body) {
        // Too short to say its family: it cannot be trusted to be someone else's.
        return fail("neighbour message shorter than its header");
    }
    ndmsg neighbour;
    std::memcpy(&neighbour, body->family.data(), sizeof neighbour);
    if (neighbour.ndm_family != AF_INET)
        return std::nullopt;

    std::array<std::optional<Bytes>, NDA_MAX + 1> attributes{};
    if (const auto reason = collectAttributes(body->attributes, attributes))
        return fail(*reason);

    const auto& destination = attributes[NDA_DST];
    if (!destination)
        return fail("neighbour message without an address");
    if (destination->size() != sizeof(DWORD))
        return fail("neighbour address of the wrong length");

    MIB_IPNETROW row{};
    row.dwIndex = static_cast<DWORD>(neighbour.ndm_ifindex);
    std::memcpy(&row.dwAddr, destination->data(), sizeof row.dwAddr);
    if (const auto& lladdr = attributes[NDA_LLADDR]) {
        const std::size_t kept = std::min<std::size_t>(lladdr->size(), MAXLEN_PHYSADDR);
        if (kept > 0)
            std::memcpy(row.bPhysAddr, lladdr->data(), kept);
        row.dwPhysAddrLen = static_cast<DWORD>(kept);
    }
    row.dwType = rowTypeForState(neighbour.ndm_state);
    return row;
}

}  // namespace platform::iphlpapi
