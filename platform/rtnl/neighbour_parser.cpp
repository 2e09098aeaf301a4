// Parser of neighbour messages; reads nothing it has not checked the length of.
#include "platform/rtnl/parse_failure.h"
#include "platform/rtnl/parsers.h"

#include <linux/neighbour.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>

#include <cstring>

namespace platform::rtnl {

namespace {

// RTM_NEWNEIGH and RTM_DELNEIGH carry the same body.
std::optional<Neighbour> parseNeighbourOf(Bytes message, std::uint16_t type, std::string_view* malformed)
{
    const auto fail = [malformed](std::string_view reason) {
        return detail::malformedMessage<Neighbour>(malformed, reason);
    };

    const auto header = readMessageHeader(message);
    if (!header || header->nlmsg_type != type)
        return std::nullopt;
    const auto body = splitMessage(message, *header, sizeof(ndmsg));
    if (!body) {
        // Too short to say its family: it cannot be trusted to be someone else's.
        return fail("neighbour message shorter than its header");
    }
    ndmsg family;
    std::memcpy(&family, body->family.data(), sizeof family);
    if (family.ndm_family != AF_INET && family.ndm_family != AF_INET6)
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

    Neighbour neighbour;
    const auto address = IpAddress::fromBytes(family.ndm_family, *destination);
    if (!address)
        return fail("neighbour address of the wrong length");
    neighbour.address = *address;
    if (family.ndm_ifindex < 0)
        return fail("neighbour on a negative interface index");
    neighbour.ifindex = static_cast<std::uint32_t>(family.ndm_ifindex);
    if (lladdr) {
        neighbour.hasLinkAddress = true;
        neighbour.linkAddress = MacAddress(*lladdr);
    }
    neighbour.state = family.ndm_state;
    neighbour.flags = family.ndm_flags;
    return neighbour;
}

}  // namespace

std::optional<Neighbour> parseNeighbour(Bytes message, std::string_view* malformed)
{
    return parseNeighbourOf(message, RTM_NEWNEIGH, malformed);
}

std::optional<Neighbour> parseNeighbourRemoval(Bytes message, std::string_view* malformed)
{
    return parseNeighbourOf(message, RTM_DELNEIGH, malformed);
}

}  // namespace platform::rtnl
