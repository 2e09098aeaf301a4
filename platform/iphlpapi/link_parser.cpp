// Parser of link messages; reads nothing it has not checked the length of.
#include "platform/iphlpapi/link_parser.h"

#include <linux/if_link.h>
#include <linux/rtnetlink.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace platform::iphlpapi {

// Reads one link message in stages: header, fixed ifinfomsg, then an attribute table from which
// name, address and kind are picked. A message that is no link returns nullopt and leaves
// malformed alone, while a broken link goes through fail, which stores the reason. Only the name
// is required; the other attributes leave their defaults when absent.
std::optional<LinkRecord> parseLink(Bytes message, std::string_view* malformed)
{
    const auto fail = [malformed](std::string_view reason) -> std::optional<LinkRecord> {
        if (malformed)
            *malformed = reason;
        return std::nullopt;
    };

    const auto header = readMessageHeader(message);
    if (!header)
        return std::nullopt;
    if (header->nlmsg_type != RTM_NEWLINK)
        return std::nullopt;
    const auto body = splitMessage(message, *header, sizeof(ifinfomsg));
    if (!body)
        return fail("link message shorter than its header");
    ifinfomsg info;
    std::memcpy(&info, body->family.data(), sizeof info);

    // One slot per known attribute number. The slots are views into message, so whatever the
    // record keeps has to be copied out of them.
    std::array<std::optional<Bytes>, IFLA_MAX + 1> attributes{};
    if (const auto reason = collectAttributes(body->attributes, attributes))
        return fail(*reason);

    LinkRecord link;
    link.index = static_cast<std::uint32_t>(info.ifi_index);
    link.hardwareType = info.ifi_type;
    link.flags = info.ifi_flags;

    const auto& name = attributes[IFLA_IFNAME];
    if (!name)
        return fail("link message without a name");
    const auto text = attributeString(*name);
    if (!text || text->empty())
        return fail("link name not terminated or empty");
    link.name = *text;

    if (const auto& address = attributes[IFLA_ADDRESS]) {
        link.hasAddress = true;
        // A 20-byte address is cut to 8. An empty one still sets hasAddress, with length 0 and no
        // copy.
        const std::size_t kept = std::min<std::size_t>(address->size(), MAX_ADAPTER_ADDRESS_LENGTH);
        if (kept > 0)
            std::memcpy(link.address, address->data(), kept);
        link.addressLength = static_cast<std::uint32_t>(kept);
    }

    if (const auto& linkInfo = attributes[IFLA_LINKINFO]) {
        // The payload is itself a run of attributes with its own numbering, hence a second table.
        // Damage inside it fails the whole link.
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

    // Presence alone decides; the payload is not read.
    link.wireless = attributes[IFLA_WIRELESS].has_value();
    return link;
}

}  // namespace platform::iphlpapi
