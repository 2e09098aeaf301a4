// Fuzzes the message and attribute readers with a received buffer: every message, every attribute, nested runs too.
#include "platform/rtnl/netlink_message.h"
#include "tests/fuzz/fuzz_check.h"

#include <linux/if_addr.h>
#include <linux/neighbour.h>
#include <linux/rtnetlink.h>

#include <algorithm>
#include <array>
#include <optional>

using namespace platform::rtnl;

namespace {

// Nested runs inside nested runs (IFLA_LINKINFO, IFLA_AF_SPEC) go this deep in real replies.
constexpr int kMaxDepth = 3;
constexpr std::size_t kTableSize = 64;

bool within(Bytes inner, Bytes outer)
{
    return inner.empty() || (inner.data() >= outer.data() && inner.data() + inner.size() <= outer.data() + outer.size());
}

// Reads the run attribute by attribute, and again through collectAttributes: the table must hold
// each type's last payload, and both must agree on whether the run is malformed.
void walkAttributes(Bytes run, int depth)
{
    AttributeReader reader(run);
    Attribute attribute;
    if (!reader.next(attribute)) {
        std::array<std::optional<Bytes>, 1> none{};
        QN_FUZZ_CHECK(collectAttributes(run, none).has_value() == reader.malformed().has_value() && !none[0]);
        return;
    }
    // Most payloads are not nested runs; the full cross-check is for those that read as one.
    std::array<std::optional<Bytes>, kTableSize> expected{};
    do {
        QN_FUZZ_CHECK(within(attribute.payload, run));
        QN_FUZZ_CHECK((attribute.type & ~NLA_TYPE_MASK) == 0);
        if (attribute.type < kTableSize)
            expected[attribute.type] = attribute.payload;
        if (const auto text = attributeString(attribute.payload)) {
            QN_FUZZ_CHECK(text->size() < attribute.payload.size());
            QN_FUZZ_CHECK(text->find('\0') == std::string_view::npos);
            QN_FUZZ_CHECK(attribute.payload[text->size()] == 0);
        }
        // Any payload may be a nested run; reading one that is not must be just as safe.
        if (depth < kMaxDepth)
            walkAttributes(attribute.payload, depth + 1);
    } while (reader.next(attribute));
    QN_FUZZ_CHECK(!reader.malformed() || !reader.malformed()->empty());

    std::array<std::optional<Bytes>, kTableSize> table{};
    const auto reason = collectAttributes(run, table);
    QN_FUZZ_CHECK(reason.has_value() == reader.malformed().has_value());
    for (std::size_t type = 0; type < kTableSize; ++type) {
        QN_FUZZ_CHECK(table[type].has_value() == expected[type].has_value());
        if (table[type])
            QN_FUZZ_CHECK(table[type]->data() == expected[type]->data() && table[type]->size() == expected[type]->size());
    }
}

// The family header that precedes a message's attributes, by message type; 0 for the rest.
std::size_t familySize(std::uint16_t type)
{
    switch (type) {
    case RTM_NEWLINK:
    case RTM_DELLINK:
        return sizeof(ifinfomsg);
    case RTM_NEWADDR:
    case RTM_DELADDR:
        return sizeof(ifaddrmsg);
    case RTM_NEWROUTE:
    case RTM_DELROUTE:
        return sizeof(rtmsg);
    case RTM_NEWNEIGH:
    case RTM_DELNEIGH:
        return sizeof(ndmsg);
    case NLMSG_ERROR:
        return sizeof(nlmsgerr);  // extended acknowledgements carry attributes after it
    default:
        return 0;
    }
}

void walkMessage(Bytes message, const nlmsghdr& header)
{
    QN_FUZZ_CHECK(header.nlmsg_len >= NLMSG_HDRLEN && header.nlmsg_len <= message.size());
    const Bytes own = messageBytes(message, header);
    QN_FUZZ_CHECK(own.data() == message.data() && own.size() == header.nlmsg_len);
    const std::size_t size = familySize(header.nlmsg_type);
    const auto body = splitMessage(message, header, size);
    QN_FUZZ_CHECK(body.has_value() == (own.size() >= NLMSG_HDRLEN + size));
    if (!body)
        return;
    QN_FUZZ_CHECK(body->family.size() == size && within(body->family, own) && within(body->attributes, own));
    walkAttributes(body->attributes, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Bytes rest(data, size);
    while (const auto header = readMessageHeader(rest)) {
        walkMessage(rest, *header);
        rest = rest.subspan(std::min<std::size_t>(rest.size(), NLMSG_ALIGN(header->nlmsg_len)));
    }
    return 0;
}
