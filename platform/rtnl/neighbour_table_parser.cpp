// Parser of neighbour table messages: the table-wide thresholds and entry count, which the kernel
// gives in every namespace, since the table is one for all of them.
#include "platform/rtnl/parse_failure.h"
#include "platform/rtnl/parsers.h"

#include <linux/neighbour.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>

#include <array>
#include <cstring>

namespace platform::rtnl {

// Narrows one message down in steps: its type, its fixed header, its attributes, and then the
// values copied into the record. A plain nullopt means that the message is not for this parser,
// while leaving through fail also hands the caller a reason. The order matters, because the later
// steps dereference attributes whose presence an earlier step has checked.
std::optional<NeighbourTable> parseNeighbourTable(Bytes message, std::string_view* malformed)
{
    const auto fail = [malformed](std::string_view reason) {
        return detail::malformedMessage<NeighbourTable>(malformed, reason);
    };
    const auto header = readMessageHeader(message);
    if (!header || header->nlmsg_type != RTM_NEWNEIGHTBL)
        return std::nullopt;
    const auto body = splitMessage(message, *header, sizeof(ndtmsg));
    if (!body)
        return fail("neighbour table message shorter than its header");
    ndtmsg info;
    std::memcpy(&info, body->family.data(), sizeof info);

    std::array<std::optional<Bytes>, NDTA_MAX + 1> attributes{};
    // Runs before the test for thresholds, so a broken attribute run is reported even in a message
    // that would otherwise be passed over.
    if (const auto reason = collectAttributes(body->attributes, attributes))
        return fail(*reason);
    // The messages that carry one interface's parameters only have no thresholds.
    if (!attributes[NDTA_CONFIG] || !attributes[NDTA_THRESH2])
        return std::nullopt;

    NeighbourTable table;
    table.family = info.ndtm_family;
    if (const auto& name = attributes[NDTA_NAME]) {
        const auto text = attributeString(*name);
        if (!text)
            return fail("neighbour table name without its end");
        table.name = std::string(*text);
    }
    // Pairs each attribute type with the field it fills. An absent first or third threshold leaves
    // its field at 0; the second is known to be present here.
    for (const auto& [type, into] : {std::pair{NDTA_THRESH1, &table.thresh1}, std::pair{NDTA_THRESH2, &table.thresh2},
                                     std::pair{NDTA_THRESH3, &table.thresh3}}) {
        const auto& payload = attributes[type];
        if (!payload)
            continue;
        // The copy takes its size from the field, so the payload must be exactly those 4 bytes.
        if (payload->size() != sizeof *into)
            return fail("neighbour table threshold of the wrong length");
        std::memcpy(into, payload->data(), sizeof *into);
    }
    ndt_config config;
    // Only a minimum is asked for, unlike the thresholds: a longer payload is accepted and its
    // leading part copied.
    if (attributes[NDTA_CONFIG]->size() < sizeof config)
        return fail("neighbour table configuration too short");
    std::memcpy(&config, attributes[NDTA_CONFIG]->data(), sizeof config);
    table.entries = config.ndtc_entries;
    return table;
}

}  // namespace platform::rtnl
