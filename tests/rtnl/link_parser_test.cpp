// The link parser against crafted messages, well-formed and broken.
#include "platform/rtnl/parsers.h"
#include "tests/rtnl/netlink_bytes.h"

#include <gtest/gtest.h>
#include <linux/if.h>
#include <linux/if_arp.h>
#include <linux/if_link.h>
#include <linux/rtnetlink.h>

#include <array>
#include <functional>
#include <optional>

namespace platform::rtnl {
namespace {

using qntest::ByteVector;
using qntest::ExactBuffer;
using qntest::MessageBuilder;

// Feeds parseLink crafted link messages and checks that it either gives the expected link or
// refuses. link() starts a message with its family header, and each table row chains attributes
// onto it. The parameterized test builds a row's bytes, copies them into a buffer of exactly that
// size, parses them and compares the fields. Refusals come in two kinds, which the tests keep
// apart: a malformed message leaves a reason, one that is merely passed over leaves none. The
// plain tests at the end cover the master index and removals.
constexpr std::array<std::uint8_t, 6> kMac = {0x02, 0x1a, 0x0b, 0xff, 0x00, 0x7e};
// Differs from kMac at each position, so a parser that put one address attribute into the other's
// field would fail permanent_address.
constexpr std::array<std::uint8_t, 6> kPermanent = {0x00, 0x1b, 0x21, 0x0a, 0x0b, 0x0c};

// Sets the message type itself, so the cases for another type or a short header build their own
// MessageBuilder. The index is a signed int because ifi_index is, which lets negative_index pass
// -3.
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

// Gives each position its own value, so a shifted or cut address shows up in the comparison:
// counting(20, 0xb0) runs from 0xb0 to 0xc3. The cast makes values past 255 wrap to 0.
ByteVector counting(std::size_t length, std::uint8_t first)
{
    ByteVector bytes(length);
    for (std::size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<std::uint8_t>(first + i);
    return bytes;
}

// Filled by position in the table, so the order of the fields matters. The presence of an address
// is separate from its bytes: empty_address expects hasAddress true with no bytes, no_address
// expects it false.
struct ExpectedLink {
    std::uint32_t index;
    std::uint16_t type;
    std::uint32_t flags;
    std::string name;
    std::string kind;
    bool hasAddress;
    ByteVector address;
    ByteVector permanentAddress;
    std::uint8_t operState;
    std::uint32_t mtu;
    bool wireless;
};

struct LinkCase {
    const char* name;
    // A function and not the bytes themselves, so a message is built when its test runs and not
    // while the static table is set up.
    std::function<ByteVector()> bytes;
    std::optional<ExpectedLink> link;
    bool malformed;
};

// GoogleTest finds this by argument-dependent lookup and prints a failing case by its name instead
// of dumping the bytes of the struct.
void PrintTo(const LinkCase& c, std::ostream* out) { *out << c.name; }

class LinkParserTest : public ::testing::TestWithParam<LinkCase> {};

// Going through vectors makes the comparison cover the length too: a 20-byte address cut to 6
// would not compare equal.
ByteVector bytesOf(const MacAddress& address)
{
    return {address.bytes().begin(), address.bytes().end()};
}

TEST_P(LinkParserTest, GivesTheLinkOrRefuses)
{
    const LinkCase& c = GetParam();
    const ExactBuffer buffer(c.bytes());
    std::string_view reason;
    const auto record = parseLink(buffer.span(), &reason);

    // Checked before the ASSERT below, so a wrong outcome still prints the reason the parser gave.
    EXPECT_EQ(!reason.empty(), c.malformed) << "reason: " << reason;
    // Has to be an ASSERT: the comparisons below dereference both optionals, and this line proves
    // that they are filled or empty together.
    ASSERT_EQ(record.has_value(), c.link.has_value());
    if (!record)
        return;
    EXPECT_EQ(record->index, c.link->index);
    EXPECT_EQ(record->type, c.link->type);
    EXPECT_EQ(record->flags, c.link->flags);
    EXPECT_EQ(record->name, c.link->name);
    EXPECT_EQ(record->kind, c.link->kind);
    EXPECT_EQ(record->hasAddress, c.link->hasAddress);
    EXPECT_EQ(bytesOf(record->address), c.link->address);
    EXPECT_EQ(bytesOf(record->permanentAddress), c.link->permanentAddress);
    EXPECT_EQ(record->operState, c.link->operState);
    EXPECT_EQ(record->mtu, c.link->mtu);
    EXPECT_EQ(record->wireless, c.link->wireless);
}

// These two must stay above kLinkCases. Dynamic initialization within one source file follows the
// order of definition, and the table copies them while it is being initialized.
const ByteVector kMacBytes(kMac.begin(), kMac.end());
const ByteVector kPermanentBytes(kPermanent.begin(), kPermanent.end());
constexpr unsigned kUp = IFF_UP | IFF_BROADCAST;

// Rows without a link are malformed except the last two: a message that claims more than the
// buffer holds and one of another type are passed over with no reason. Where a row sends no MTU or
// operational state, the expected value is 0.
const LinkCase kLinkCases[] = {
    {"veth_with_kind_state_and_mtu",
     [] {
         // An array picks the byte-span overload of attribute(). A plain integer would go out as
         // four bytes, which operstate_of_four_bytes expects to be refused.
         const std::uint8_t up[1] = {IF_OPER_UP};
         return link(3)
             .attribute(IFLA_IFNAME, "veth0")
             .attribute(IFLA_ADDRESS, kMac)
             .attribute(IFLA_MTU, 1500u)
             .attribute(IFLA_OPERSTATE, up)
             .beginNested(IFLA_LINKINFO)
             .attribute(IFLA_INFO_KIND, "veth")
             .endNested()
             .bytes();
     },
     ExpectedLink{3, ARPHRD_ETHER, kUp, "veth0", "veth", true, kMacBytes, {}, IF_OPER_UP, 1500, false}, false},
    {"permanent_address",
     [] {
         return link(2)
             .attribute(IFLA_IFNAME, "eth0")
             .attribute(IFLA_ADDRESS, kMac)
             .attribute(IFLA_PERM_ADDRESS, kPermanent)
             .bytes();
     },
     ExpectedLink{2, ARPHRD_ETHER, kUp, "eth0", "", true, kMacBytes, kPermanentBytes, 0, 0, false}, false},
    {"down_link_without_kind",
     [] { return link(9, ARPHRD_ETHER, 0).attribute(IFLA_ADDRESS, kMac).attribute(IFLA_IFNAME, "eth1").bytes(); },
     ExpectedLink{9, ARPHRD_ETHER, 0, "eth1", "", true, kMacBytes, {}, 0, 0, false}, false},
    {"twenty_byte_address_kept_whole",
     [] {
         return link(4, ARPHRD_INFINIBAND)
             .attribute(IFLA_IFNAME, "ib0")
             .attribute(IFLA_ADDRESS, counting(20, 0xa0))
             .attribute(IFLA_PERM_ADDRESS, counting(20, 0xb0))
             .bytes();
     },
     ExpectedLink{4, ARPHRD_INFINIBAND, kUp, "ib0", "", true, counting(20, 0xa0), counting(20, 0xb0), 0, 0, false},
     false},
    {"forty_byte_address_keeps_thirty_two",
     [] { return link(4, ARPHRD_NONE).attribute(IFLA_IFNAME, "odd1").attribute(IFLA_ADDRESS, counting(40, 1)).bytes(); },
     ExpectedLink{4, ARPHRD_NONE, kUp, "odd1", "", true, counting(32, 1), {}, 0, 0, false}, false},
    {"empty_address",
     [] { return link(5).attribute(IFLA_IFNAME, "odd0").attribute(IFLA_ADDRESS, ByteVector{}).bytes(); },
     ExpectedLink{5, ARPHRD_ETHER, kUp, "odd0", "", true, {}, {}, 0, 0, false}, false},
    {"no_address",
     [] { return link(6, ARPHRD_NONE, IFF_UP | IFF_POINTOPOINT).attribute(IFLA_IFNAME, "wg0").bytes(); },
     ExpectedLink{6, ARPHRD_NONE, IFF_UP | IFF_POINTOPOINT, "wg0", "", false, {}, {}, 0, 0, false}, false},
    {"wireless_attribute",
     [] {
         // Nothing of this payload is compared; the attribute's presence alone has to set the
         // wireless flag.
         const std::array<std::uint8_t, 8> event = {8, 0, 0, 0, 1, 2, 3, 4};
         return link(7)
             .attribute(IFLA_IFNAME, "wlan0")
             .attribute(IFLA_ADDRESS, kMac)
             .attribute(IFLA_WIRELESS, event)
             .bytes();
     },
     ExpectedLink{7, ARPHRD_ETHER, kUp, "wlan0", "", true, kMacBytes, {}, 0, 0, true}, false},
    {"unknown_attribute_types_skipped",
     [] {
         // Five bytes on purpose: with its 4-byte header the attribute is 9 long and the next one
         // starts at 12, so skipping by the unrounded length would lose the name after it. 0x3fff
         // is the highest type left once the two flag bits are masked off.
         const std::array<std::uint8_t, 5> odd = {1, 2, 3, 4, 5};
         return link(8)
             .attribute(IFLA_MAX + 1, odd)
             .attribute(IFLA_IFNAME, "eth8")
             .attribute(0x3fff, odd)
             .attribute(IFLA_ADDRESS, kMac)
             .bytes();
     },
     ExpectedLink{8, ARPHRD_ETHER, kUp, "eth8", "", true, kMacBytes, {}, 0, 0, false}, false},
    {"unknown_nested_type_skipped",
     [] {
         // The unknown attribute comes before the kind, so the walk through the nest has to go on
         // past it to find "bridge".
         return link(2)
             .attribute(IFLA_IFNAME, "br0")
             .attribute(IFLA_ADDRESS, kMac)
             .beginNested(IFLA_LINKINFO)
             .attribute(IFLA_INFO_MAX + 3, 7u)
             .attribute(IFLA_INFO_KIND, "bridge")
             .endNested()
             .bytes();
     },
     ExpectedLink{2, ARPHRD_ETHER, kUp, "br0", "bridge", true, kMacBytes, {}, 0, 0, false}, false},
    {"mtu_of_two_bytes",
     [] {
         // Read as a little-endian number this is 5 * 256 + 220 = 1500, a plausible MTU, so it is
         // the width alone that gets refused.
         const std::uint8_t mtu[2] = {0xdc, 0x05};
         return link(3).attribute(IFLA_IFNAME, "eth0").attribute(IFLA_MTU, mtu).bytes();
     },
     std::nullopt, true},
    {"operstate_of_four_bytes",
     [] { return link(3).attribute(IFLA_IFNAME, "eth0").attribute(IFLA_OPERSTATE, 6u).bytes(); }, std::nullopt, true},
    {"negative_index", [] { return link(-3).attribute(IFLA_IFNAME, "eth0").bytes(); }, std::nullopt, true},
    {"no_name", [] { return link(3).attribute(IFLA_ADDRESS, kMac).bytes(); }, std::nullopt, true},
    {"name_without_nul",
     [] {
         // Raw bytes through the span overload, since the text overload would add the NUL that
         // this case leaves out.
         const std::array<std::uint8_t, 4> name = {'e', 't', 'h', '0'};
         return link(3).attribute(IFLA_IFNAME, name).bytes();
     },
     std::nullopt, true},
    {"empty_name_payload", [] { return link(3).attribute(IFLA_IFNAME, ByteVector{}).bytes(); }, std::nullopt, true},
    {"kind_without_nul",
     [] {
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
         // The header claims 40 bytes, but the nest closes right after it. The address that
         // follows puts real bytes behind the nest, which a walk that ignored the nest's end would
         // run into.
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
         // Half of the 16-byte ifinfomsg, so the message ends inside its family header.
         const std::uint8_t family[8] = {};
         return MessageBuilder(RTM_NEWLINK).raw(family, sizeof family).bytes();
     },
     std::nullopt, true},
    {"nlmsg_len_past_the_buffer", [] { return link(3).attribute(IFLA_IFNAME, "eth0").claimLength(1000).bytes(); },
     std::nullopt, false},
    {"other_message_type",
     [] {
         // The body would pass as a link's; only the message type differs.
         ifinfomsg info{};
         return MessageBuilder(RTM_NEWADDR).family(info).attribute(IFLA_IFNAME, "eth0").bytes();
     },
     std::nullopt, false},
};

INSTANTIATE_TEST_SUITE_P(Crafted, LinkParserTest, ::testing::ValuesIn(kLinkCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Belongs to a plain suite called LinkParserTest. The table's tests run as Crafted/LinkParserTest,
// so the two fixtures do not clash.
TEST(LinkParserTest, ReadsTheMasterOfAPort)
{
    const ExactBuffer port(link(3).attribute(IFLA_IFNAME, "veth0").attribute(IFLA_MASTER, 7u).bytes());
    const auto record = parseLink(port.span());
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->masterIndex, 7u);
    // On a little-endian machine these two bytes also read as 7, but the attribute has to be four
    // bytes wide.
    const std::uint8_t shortIndex[2] = {7, 0};
    const ExactBuffer broken(link(3).attribute(IFLA_IFNAME, "veth0").attribute(IFLA_MASTER, shortIndex).bytes());
    std::string_view reason;
    EXPECT_FALSE(parseLink(broken.span(), &reason).has_value());
    EXPECT_FALSE(reason.empty());
}

// A removal is read only by its own parser, and each parser passes over the other's type.
TEST(LinkParserTest, ReadsARemovalOnlyAsOne)
{
    ifinfomsg info{};
    info.ifi_index = 5;
    const ExactBuffer removal(MessageBuilder(RTM_DELLINK).family(info).attribute(IFLA_IFNAME, "gone0").bytes());
    const ExactBuffer added(link(5).attribute(IFLA_IFNAME, "gone0").bytes());
    std::string_view reason;
    const auto removed = parseLinkRemoval(removal.span(), &reason);
    ASSERT_TRUE(removed.has_value()) << reason;
    EXPECT_EQ(removed->index, 5u);
    EXPECT_EQ(removed->name, "gone0");
    EXPECT_FALSE(parseLink(removal.span(), &reason).has_value());
    EXPECT_FALSE(parseLinkRemoval(added.span(), &reason).has_value());
    // A type meant for the other parser is no malformation, so the mismatches above leave no
    // reason behind.
    EXPECT_TRUE(reason.empty());
}

}  // namespace
}  // namespace platform::rtnl
