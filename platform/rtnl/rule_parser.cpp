// Parser of policy rule messages; reads nothing it has not checked the length of.
#include "platform/rtnl/attribute_address.h"
#include "platform/rtnl/parse_failure.h"
#include "platform/rtnl/parsers.h"

#include <linux/fib_rules.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>

#include <array>
#include <cstring>

namespace platform::rtnl {

// Turns one RTM_NEWRULE message into a Rule. The fixed header is split off and checked first,
// because its family decides how long prefixes and addresses may be; the attributes are then
// sorted into slots by type and read over the header's values. Another message type or family
// gives nullopt with no reason, while a message that breaks a length rule goes through fail, which
// hands over the reason.
std::optional<Rule> parseRule(Bytes message, std::string_view* malformed)
{
    const auto fail = [malformed](std::string_view reason) { return detail::malformedMessage<Rule>(malformed, reason); };

    const auto header = readMessageHeader(message);
    if (!header || header->nlmsg_type != RTM_NEWRULE)
        return std::nullopt;
    const auto body = splitMessage(message, *header, sizeof(fib_rule_hdr));
    if (!body)
        return fail("rule message shorter than its header");
    fib_rule_hdr info;
    // Copied rather than cast, since the message bytes need not be aligned for the struct.
    std::memcpy(&info, body->family.data(), sizeof info);
    if (info.family != AF_INET && info.family != AF_INET6)
        return std::nullopt;
    const unsigned bits = info.family == AF_INET ? 32 : 128;
    if (info.dst_len > bits || info.src_len > bits)
        return fail("rule prefix longer than its address");

    // Indexed directly by attribute type, so the extra slot is the one for FRA_MAX itself.
    std::array<std::optional<Bytes>, FRA_MAX + 1> attributes{};
    if (const auto reason = collectAttributes(body->attributes, attributes))
        return fail(*reason);

    Rule rule;
    rule.destinationLength = info.dst_len;
    rule.sourceLength = info.src_len;
    rule.table = info.table;
    rule.action = info.action;
    const auto address = [&](int type, IpAddress& into) {
        return detail::optionalAddress(info.family, attributes[static_cast<std::size_t>(type)], into);
    };
    if (!address(FRA_DST, rule.destination))
        return fail("rule destination of the wrong length");
    if (!address(FRA_SRC, rule.source))
        return fail("rule source of the wrong length");
    // A prefix without its address selects nothing the kernel could have meant.
    if ((rule.destinationLength != 0 && rule.destination.family == 0) || (rule.sourceLength != 0 && rule.source.family == 0))
        return fail("rule prefix without its address");
    // An absent attribute counts as success and leaves the target as it was; a present one must be
    // exactly four bytes.
    const auto number = [&](int type, std::uint32_t& into) {
        const auto& payload = attributes[static_cast<std::size_t>(type)];
        if (!payload)
            return true;
        if (payload->size() != sizeof into)
            return false;
        std::memcpy(&into, payload->data(), sizeof into);
        return true;
    };
    // The header's table is one byte wide, so it serves as the default: with 254 in the header and
    // 1000 in FRA_TABLE the rule gets 1000, without the attribute 254.
    if (!number(FRA_TABLE, rule.table))
        return fail("rule table of the wrong length");
    if (!number(FRA_PRIORITY, rule.priority))
        return fail("rule priority of the wrong length");
    return rule;
}

}  // namespace platform::rtnl
