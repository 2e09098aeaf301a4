// The link parser against crafted messages, well-formed and broken.
#include "platform/iphlpapi/link_parser.h"
#include "tests/iphlpapi/netlink_bytes.h"

#include <gtest/gtest.h>
#include <linux/if_arp.h>
#include <linux/if_link.h>
#include <linux/rtnetlink.h>

#include <array>
#include <functional>
#include <optional>

namespace platform::iphlpapi {
namespace {

using qn_test::ByteVector;
using qn_test::ExactBuffer;
using qn_test::MessageBuilder;

// Builds RTM_NEWLINK messages byte by byte and checks what parseLink() makes of them. Each case in
// the table carries a function that builds its message and the result to expect; one parameterized
// test runs them all. There are three outcomes: a link, a refusal with a reason for a malformed
// message, and no link without a reason for a message that is not a complete link message. The
// bytes given here serve as the usual hardware address.
constexpr std::array<std::uint8_t, 6> kMac = {0x02, 0x1a, 0x0b, 0xff, 0x00, 0x7e};

// Starts a message with its fixed ifinfomsg header, which has to come before the attributes.
// Callers chain those on in the order they want to test and finish with bytes().
MessageBuilder link(int index, std::uint16_t type = ARPHRD_ETHER, unsigned flags = IFF_UP | IFF_BROADCAST)
{
    ifinfomsg info{};
    info.ifi_family = AF_UNSPEC;
    info.ifi_index = index;
    info.ifi_type = type;
    info.ifi_flags = flags;
    MessageBuilder builder(RTM_NEWLINK);
    builder.family(info);
    return builder;
}

// addressLength counts the bytes kept, at most 8, and not the length in the message; unused bytes
// of address are zero. hasAddress is separate because an empty address attribute gives true with
// length 0, while a missing one gives false.
struct ExpectedLink {
    std::uint32_t index;
    std::uint16_t type;
    std::string name;
    std::string kind;
    bool hasAddress;
    std::uint32_t addressLength;
    std::array<BYTE, 8> address;
    bool wireless;
};

// link and malformed are set separately because a missing link has two meanings. With malformed
// true the parser must give a reason, as for a link without a name; with false it must stay
// silent, as for a claimed length of 1000 that runs past the buffer.
struct LinkCase {
    const char* name;
    std::function<ByteVector()> bytes;
    std::optional<ExpectedLink> link;
    bool malformed;
};

// gtest finds this overload by argument type and prints the case by its name in failures instead
// of dumping its bytes.
void PrintTo(const LinkCase& c, std::ostream* out) { *out << c.name; }

class LinkParserTest : public ::testing::TestWithParam<LinkCase> {};

TEST_P(LinkParserTest, GivesTheLinkOrRefuses)
{
    const LinkCase& c = GetParam();
    const ExactBuffer buffer(c.bytes());
    std::string_view reason;
    const auto record = parseLink(buffer.span(), &reason);

    // The reason starts empty, so any text in it means that the parser called the message
    // malformed.
    EXPECT_EQ(!reason.empty(), c.malformed) << "reason: " << reason;
    // Has to be an ASSERT: the lines below dereference c.link, which is empty when no link is
    // expected.
    ASSERT_EQ(record.has_value(), c.link.has_value());
    if (!record)
        return;
    EXPECT_EQ(record->index, c.link->index);
    EXPECT_EQ(record->hardwareType, c.link->type);
    EXPECT_EQ(record->name, c.link->name);
    EXPECT_EQ(record->kind, c.link->kind);
    EXPECT_EQ(record->hasAddress, c.link->hasAddress);
    EXPECT_EQ(record->addressLength, c.link->addressLength);
    // A plain array cannot be compared by value, so it is copied into a std::array. All eight
    // bytes count, including the zeros after a shorter address.
    EXPECT_EQ(std::to_array(record->address), c.link->address);
    EXPECT_EQ(record->wireless, c.link->wireless);
}

// kMac as the record holds it: six bytes, then two zeros up to the field's eight.
constexpr std::array<BYTE, 8> kMacBytes = {0x02, 0x1a, 0x0b, 0xff, 0x00, 0x7e, 0, 0};

const LinkCase kLinkCases[] = {
    {"veth_with_kind",
     [] {
         return link(3)
             .attribute(IFLA_IFNAME, "veth0")
             .attribute(IFLA_ADDRESS, kMac)
             .beginNested(IFLA_LINKINFO)
             .attribute(IFLA_INFO_KIND, "veth")
             .endNested()
             .bytes();
     },
     ExpectedLink{3, ARPHRD_ETHER, "veth0", "veth", true, 6, kMacBytes, false}, false},
    {"down_link_without_kind",
     [] { return link(9, ARPHRD_ETHER, 0).attribute(IFLA_ADDRESS, kMac).attribute(IFLA_IFNAME, "eth1").bytes(); },
     ExpectedLink{9, ARPHRD_ETHER, "eth1", "", true, 6, kMacBytes, false}, false},
    {"twenty_byte_address_keeps_eight",
     [] {
         std::array<std::uint8_t, 20> infiniband{};
         // Gives 0xa0 to 0xb3, each byte different, so the expected 0xa0 to 0xa7 proves that the
         // first eight are kept and not the last.
         for (std::size_t i = 0; i < infiniband.size(); ++i)
             infiniband[i] = static_cast<std::uint8_t>(0xa0 + i);
         return link(4, ARPHRD_INFINIBAND).attribute(IFLA_IFNAME, "ib0").attribute(IFLA_ADDRESS, infiniband).bytes();
     },
     ExpectedLink{4, ARPHRD_INFINIBAND, "ib0", "", true, 8, {0xa0, 0xa1, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7}, false},
     false},
    {"empty_address",
     [] { return link(5).attribute(IFLA_IFNAME, "odd0").attribute(IFLA_ADDRESS, ByteVector{}).bytes(); },
     ExpectedLink{5, ARPHRD_ETHER, "odd0", "", true, 0, {}, false}, false},
    {"no_address",
     [] { return link(6, ARPHRD_NONE, IFF_UP | IFF_POINTOPOINT).attribute(IFLA_IFNAME, "wg0").bytes(); },
     ExpectedLink{6, ARPHRD_NONE, "wg0", "", false, 0, {}, false}, false},
    {"wireless_attribute",
     [] {
         // Only the wireless flag is expected to change; nothing of this payload appears in the
         // record.
         const std::array<std::uint8_t, 8> event = {8, 0, 0, 0, 1, 2, 3, 4};
         return link(7).attribute(IFLA_IFNAME, "wlan0").attribute(IFLA_ADDRESS, kMac)
             .attribute(IFLA_WIRELESS, event).bytes();
     },
     ExpectedLink{7, ARPHRD_ETHER, "wlan0", "", true, 6, kMacBytes, true}, false},
    {"unknown_attribute_types_skipped",
     [] {
         // Five bytes and the four-byte attribute header make 9, which netlink pads to 12. The
         // name and the address are found only if the parser skips by the padded length.
         const std::array<std::uint8_t, 5> odd = {1, 2, 3, 4, 5};
         return link(8)
             .attribute(IFLA_MAX + 1, odd)
             .attribute(IFLA_IFNAME, "eth8")
             .attribute(0x3fff, odd)
             .attribute(IFLA_ADDRESS, kMac)
             .bytes();
     },
     ExpectedLink{8, ARPHRD_ETHER, "eth8", "", true, 6, kMacBytes, false}, false},
    {"unknown_nested_type_skipped",
     [] {
         // The unknown type stands before the kind, so the parser has to go on inside the nest
         // after skipping it.
         return link(2)
             .attribute(IFLA_IFNAME, "br0")
             .attribute(IFLA_ADDRESS, kMac)
             .beginNested(IFLA_LINKINFO)
             .attribute(IFLA_INFO_MAX + 3, 7u)
             .attribute(IFLA_INFO_KIND, "bridge")
             .endNested()
             .bytes();
     },
     ExpectedLink{2, ARPHRD_ETHER, "br0", "bridge", true, 6, kMacBytes, false}, false},
    {"no_name", [] { return link(3).attribute(IFLA_ADDRESS, kMac).bytes(); }, std::nullopt, true},
    {"name_without_nul",
     [] {
         // Sent as raw bytes to leave out the closing zero. The name must be refused, not read on
         // past its payload.
         const std::array<std::uint8_t, 4> name = {'e', 't', 'h', '0'};
         return link(3).attribute(IFLA_IFNAME, name).bytes();
     },
     std::nullopt, true},
    {"empty_name_payload", [] { return link(3).attribute(IFLA_IFNAME, ByteVector{}).bytes(); }, std::nullopt, true},
    {"kind_without_nul",
     [] {
         // A bad kind refuses the whole link, even though the name before it is good; a link with
         // no kind at all is accepted.
         const std::array<std::uint8_t, 4> kind = {'v', 'e', 't', 'h'};
         return link(3)
             .attribute(IFLA_IFNAME, "veth0")
             .beginNested(IFLA_LINKINFO)
             .attribute(IFLA_INFO_KIND, kind)
             .endNested()
             .bytes();
     },
     std::nullopt, true},
    {"nested_attribute_past_its_nest",
     [] {
         // The inner header claims 40 bytes, but the nest ends right after its own four. The whole
         // message is refused, and the good name and address around the nest do not save it.
         return link(3)
             .attribute(IFLA_IFNAME, "veth0")
             .beginNested(IFLA_LINKINFO)
             .attributeHeader(40, IFLA_INFO_KIND)
             .endNested()
             .attribute(IFLA_ADDRESS, kMac)
             .bytes();
     },
     std::nullopt, true},
    {"attribute_shorter_than_its_header",
     [] { return link(3).attribute(IFLA_IFNAME, "eth0").attributeHeader(3, IFLA_ADDRESS).bytes(); }, std::nullopt,
     true},
    {"attribute_longer_than_the_message",
     [] { return link(3).attribute(IFLA_IFNAME, "eth0").attributeHeader(200, IFLA_ADDRESS).bytes(); }, std::nullopt,
     true},
    {"short_family_header",
     [] {
         // Eight bytes are fewer than the 16 of ifinfomsg. The message type is right, so this is
         // malformed and not skipped.
         const std::uint8_t family[8] = {};
         return MessageBuilder(RTM_NEWLINK).raw(family, sizeof family).bytes();
     },
     std::nullopt, true},
    {"nlmsg_len_past_the_buffer",
     [] { return link(3).attribute(IFLA_IFNAME, "eth0").claimLength(1000).bytes(); }, std::nullopt, false},
    {"other_message_type",
     [] {
         // Header and name have the form of a link message; the message type alone makes the
         // parser pass over it without a reason.
         ifinfomsg info{};
         MessageBuilder builder(RTM_NEWADDR);
         return builder.family(info).attribute(IFLA_IFNAME, "eth0").bytes();
     },
     std::nullopt, false},
};

// The case name becomes part of the test name, so it must be unique in the table and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Crafted, LinkParserTest, ::testing::ValuesIn(kLinkCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace platform::iphlpapi
