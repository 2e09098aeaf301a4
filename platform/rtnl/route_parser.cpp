// Parser of route messages; reads nothing it has not checked the length of.
#include "platform/rtnl/attribute_address.h"
#include "platform/rtnl/parse_failure.h"
#include "platform/rtnl/parsers.h"

#include <linux/rtnetlink.h>
#include <sys/socket.h>

#include <array>
#include <cstring>

namespace platform::rtnl {

// Turns one RTM_NEWROUTE message into a Route, checking the headers first, then gathering the
// attributes by type and copying out the few it needs. An empty result has two meanings: a plain
// nullopt, for another message type or family, lets ParsingSink pass the message over, while one
// returned through fail carries a reason and ends the reply.
std::optional<Route> parseRoute(Bytes message, std::string_view* malformed)
{
    const auto fail = [malformed](std::string_view reason) { return detail::malformedMessage<Route>(malformed, reason); };

    const auto header = readMessageHeader(message);
    if (!header || header->nlmsg_type != RTM_NEWROUTE)
        return std::nullopt;
    const auto body = splitMessage(message, *header, sizeof(rtmsg));
    if (!body)
        return fail("route message shorter than its header");
    rtmsg info;
    // Copied rather than cast, so the message bytes need no particular alignment.
    std::memcpy(&info, body->family.data(), sizeof info);
    if (info.rtm_family != AF_INET && info.rtm_family != AF_INET6)
        return std::nullopt;

    // Indexed by attribute type, hence one slot more than RTA_MAX; an empty slot means the
    // attribute was absent.
    std::array<std::optional<Bytes>, RTA_MAX + 1> attributes{};
    if (const auto reason = collectAttributes(body->attributes, attributes))
        return fail(*reason);

    Route route;
    route.type = info.rtm_type;
    route.prefixLength = info.rtm_dst_len;
    // This field has only 8 bits, so a table such as 1000 cannot fit; RTA_TABLE, read further
    // down, must come later to replace it.
    route.table = info.rtm_table;
    const auto address = [&](int type, IpAddress& into) {
        return detail::optionalAddress(info.rtm_family, attributes[static_cast<std::size_t>(type)], into);
    };
    if (!address(RTA_DST, route.destination))
        return fail("route destination of the wrong length");
    if (!address(RTA_GATEWAY, route.gateway))
        return fail("route gateway of the wrong length");
    if (!address(RTA_PREFSRC, route.preferredSource))
        return fail("route source of the wrong length");
    if (const auto& oif = attributes[RTA_OIF]) {
        // The exact size is required because the copy below reads that many bytes; without the
        // attribute, outputIfindex keeps its default.
        if (oif->size() != sizeof route.outputIfindex)
            return fail("route output interface of the wrong length");
        std::memcpy(&route.outputIfindex, oif->data(), sizeof route.outputIfindex);
    }
    if (const auto& table = attributes[RTA_TABLE]) {
        if (table->size() != sizeof route.table)
            return fail("route table of the wrong length");
        std::memcpy(&route.table, table->data(), sizeof route.table);
    }
    return route;
}

}  // namespace platform::rtnl
