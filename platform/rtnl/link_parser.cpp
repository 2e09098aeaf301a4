// Parser of link messages; reads nothing it has not checked the length of.
#include "platform/rtnl/parse_failure.h"
#include "platform/rtnl/parsers.h"

#include <linux/if_link.h>
#include <linux/rtnetlink.h>

#include <array>
#include <cstring>

namespace platform::rtnl {
namespace {

// RTM_NEWLINK and RTM_DELLINK carry the same body.
std::optional<Link> parseLinkOf(Bytes message, std::uint16_t type, std::string_view* malformed)
{
    // Every refusal of a link message goes through here with its reason; a plain nullopt, as just
    // below, means the message is not of the wanted type.
    const auto fail = [malformed](std::string_view reason) { return detail::malformedMessage<Link>(malformed, reason); };

    const auto header = readMessageHeader(message);
    if (!header || header->nlmsg_type != type)
        return std::nullopt;
    const auto body = splitMessage(message, *header, sizeof(ifinfomsg));
    if (!body)
        return fail("link message shorter than its header");
    ifinfomsg info;
    // Copied out rather than cast, so the payload's alignment does not matter.
    std::memcpy(&info, body->family.data(), sizeof info);

    // Indexed by attribute type; an entry without a value is an attribute the message did not
    // carry.
    std::array<std::optional<Bytes>, IFLA_MAX + 1> attributes{};
    if (const auto reason = collectAttributes(body->attributes, attributes))
        return fail(*reason);

    Link link;
    // Checked before the cast, which would turn -1 into 4294967295.
    if (info.ifi_index < 0)
        return fail("link with a negative index");
    link.index = static_cast<std::uint32_t>(info.ifi_index);
    link.type = info.ifi_type;
    link.flags = info.ifi_flags;

    const auto& name = attributes[IFLA_IFNAME];
    if (!name)
        return fail("link message without a name");
    const auto text = attributeString(*name);
    if (!text || text->empty())
        return fail("link name not terminated or empty");
    link.name = *text;

    // hasAddress records that the attribute was there, even with an empty payload, so it does not
    // by itself promise a usable address.
    if (const auto& address = attributes[IFLA_ADDRESS]) {
        link.hasAddress = true;
        link.address = MacAddress(*address);
    }
    if (const auto& permanent = attributes[IFLA_PERM_ADDRESS])
        link.permanentAddress = MacAddress(*permanent);

    if (const auto& operState = attributes[IFLA_OPERSTATE]) {
        // An empty payload has no first byte to read, hence the check before indexing.
        if (operState->size() != 1)
            return fail("link operational state of the wrong length");
        link.operState = (*operState)[0];
    }
    if (const auto& mtu = attributes[IFLA_MTU]) {
        // The exact size is required because memcpy takes its length from the field: a shorter
        // payload would be read past its end. The parent and master indexes below follow the same
        // rule.
        if (mtu->size() != sizeof link.mtu)
            return fail("link MTU of the wrong length");
        std::memcpy(&link.mtu, mtu->data(), sizeof link.mtu);
    }

    if (const auto& parent = attributes[IFLA_LINK]) {
        if (parent->size() != sizeof link.parentIndex)
            return fail("link parent index of the wrong length");
        std::memcpy(&link.parentIndex, parent->data(), sizeof link.parentIndex);
        // Tells a link without a parent attribute from one whose parent index was sent as 0.
        link.hasParent = true;
    }
    // Only the presence of the namespace id matters here: it says the parent index counts in
    // another network namespace, where the same number may be a different link than in ours.
    link.parentElsewhere = attributes[IFLA_LINK_NETNSID].has_value();
    if (const auto& master = attributes[IFLA_MASTER]) {
        if (master->size() != sizeof link.masterIndex)
            return fail("link master index of the wrong length");
        std::memcpy(&link.masterIndex, master->data(), sizeof link.masterIndex);
    }

    // This attribute's payload is itself a list of attributes, numbered separately, so it needs an
    // array of its own. Without it, or without a kind inside, link.kind keeps its default and the
    // link is still accepted.
    if (const auto& linkInfo = attributes[IFLA_LINKINFO]) {
        std::array<std::optional<Bytes>, IFLA_INFO_MAX + 1> nested{};
        if (const auto reason = collectAttributes(*linkInfo, nested))
            return fail(*reason);
        if (const auto& kind = nested[IFLA_INFO_KIND]) {
            const auto kindText = attributeString(*kind);
            if (!kindText)
                return fail("link kind not terminated");
            link.kind = *kindText;
        }
    }

    link.wireless = attributes[IFLA_WIRELESS].has_value();
    return link;
}

}  // namespace

// The type is fixed by the entry point: a removal given to this function yields nullopt, so a
// caller picks the parser by message type first.
std::optional<Link> parseLink(Bytes message, std::string_view* malformed)
{
    return parseLinkOf(message, RTM_NEWLINK, malformed);
}

std::optional<Link> parseLinkRemoval(Bytes message, std::string_view* malformed)
{
    return parseLinkOf(message, RTM_DELLINK, malformed);
}

}  // namespace platform::rtnl
