// Parser of interface address messages; reads nothing it has not checked the length of.
#include "platform/rtnl/parse_failure.h"
#include "platform/rtnl/parsers.h"

#include <linux/if_addr.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>

#include <array>
#include <cstring>

namespace platform::rtnl {

// Nothing is returned in two cases: a plain nullopt for a message that is not an IPv4 or IPv6
// address record, and fail, with a reason, for one that is damaged.
std::optional<InterfaceAddress> parseAddress(Bytes message, std::string_view* malformed)
{
    const auto fail = [malformed](std::string_view reason) {
        return detail::malformedMessage<InterfaceAddress>(malformed, reason);
    };

    const auto header = readMessageHeader(message);
    if (!header || header->nlmsg_type != RTM_NEWADDR)
        return std::nullopt;
    const auto body = splitMessage(message, *header, sizeof(ifaddrmsg));
    if (!body)
        return fail("address message shorter than its header");
    ifaddrmsg info;
    // Copied rather than cast, since the message bytes need not be aligned for ifaddrmsg.
    std::memcpy(&info, body->family.data(), sizeof info);
    if (info.ifa_family != AF_INET && info.ifa_family != AF_INET6)
        return std::nullopt;

    // One slot per attribute type, indexed by the IFA_ constants; the extra one makes IFA_MAX
    // itself a valid index.
    std::array<std::optional<Bytes>, IFA_MAX + 1> attributes{};
    if (const auto reason = collectAttributes(body->attributes, attributes))
        return fail(*reason);

    InterfaceAddress address;
    address.ifindex = info.ifa_index;
    address.scope = info.ifa_scope;
    // On a point-to-point link IFA_ADDRESS is the peer's; IFA_LOCAL is always this machine's.
    const auto& own = attributes[IFA_LOCAL] ? attributes[IFA_LOCAL] : attributes[IFA_ADDRESS];
    if (!own)
        return fail("address message without an address");
    // The family fixes the length: 4 bytes for AF_INET, 16 for AF_INET6.
    const auto ip = IpAddress::fromBytes(info.ifa_family, *own);
    if (!ip)
        return fail("interface address of the wrong length");
    address.address = *ip;
    // The limit is the address's width in bits: an IPv4 prefix of 32 passes and 33 fails, while
    // IPv6 allows up to 128.
    if (info.ifa_prefixlen > ip->size() * 8)
        return fail("prefix longer than the address");
    address.prefixLength = info.ifa_prefixlen;

    // The label is optional, and IPv6 addresses normally come without one; a label that is present
    // but unterminated rejects the whole message.
    if (const auto& label = attributes[IFA_LABEL]) {
        const auto text = attributeString(*label);
        if (!text)
            return fail("address label not terminated");
        address.label = *text;
    }
    return address;
}

}  // namespace platform::rtnl
