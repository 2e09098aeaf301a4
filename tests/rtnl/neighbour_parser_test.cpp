// The neighbour parser against crafted messages of both families, well-formed and broken.
#include "platform/rtnl/parsers.h"
#include "tests/rtnl/netlink_bytes.h"

#include <gtest/gtest.h>
#include <linux/neighbour.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>

#include <array>
#include <functional>
#include <optional>

namespace platform::rtnl {
namespace {

using qntest::ByteVector;
using qntest::ExactBuffer;
using qntest::MessageBuilder;

// Runs parseNeighbour over a table of crafted messages and compares the record it gives and
// whether it gives a reason. neighbour() starts a message with its family header, each case
// appends attributes, and bytes() fills in the length; ExactBuffer then holds exactly those bytes
// while the parser reads them. There are three outcomes: a record; no record with a reason, for a
// malformed neighbour message; and no record without a reason, for a message of another type or
// family or one that is not whole. A last test checks that in the third outcome the reason is not
// even written to.
constexpr std::array<std::uint8_t, 4> kAddress = {10, 1, 2, 3};
// Its text is fe80::1234, the run of zeros being shortened. It also serves as an address of the
// wrong length in an AF_INET message.
constexpr std::array<std::uint8_t, 16> kAddress6 = {0xfe, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x12, 0x34};
constexpr std::array<std::uint8_t, 6> kMac = {0x02, 0x1a, 0x0b, 0xff, 0x00, 0x7e};

// Counts up from 1, so sequence(20) is 1 to 20 with no zero among them: a link address that was
// cut, shifted or filled with zeros would differ from it.
ByteVector sequence(std::size_t length)
{
    ByteVector bytes(length);
    for (std::size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<std::uint8_t>(i + 1);
    return bytes;
}

// Starts an RTM_NEWNEIGH message that the caller completes with attributes. The builder returned
// is a temporary, so a chain of calls on it has to end in bytes(), which returns a copy. ifindex
// is signed, as ndm_ifindex is, so that a case can pass -1.
MessageBuilder neighbour(std::uint16_t state, int ifindex = 7, std::uint8_t family = AF_INET, std::uint8_t flags = 0)
{
    ndmsg header{};
    header.ndm_family = family;
    header.ndm_ifindex = ifindex;
    header.ndm_state = state;
    header.ndm_flags = flags;
    MessageBuilder builder(RTM_NEWNEIGH);
    builder.family(header);
    return builder;
}

// hasLinkAddress is separate from the bytes because an empty NDA_LLADDR and a missing one both
// give no bytes: the first sets it, the second does not.
struct Expected {
    std::string address;  // text of the IP address
    std::uint32_t ifindex;
    bool hasLinkAddress;
    ByteVector linkAddress;
    std::uint16_t state;
    bool router;
};

// The message is a function, not a value, so it is built while its own test runs. An empty
// neighbour with malformed false means that the message is passed over silently.
struct NeighbourCase {
    const char* name;
    std::function<ByteVector()> bytes;
    std::optional<Expected> neighbour;  // nullopt: no record
    bool malformed;                     // a reason is given
};

// googletest finds this by argument-dependent lookup and prints the case name; without it a
// failure would show the raw bytes of the struct.
void PrintTo(const NeighbourCase& c, std::ostream* out) { *out << c.name; }

class NeighbourParserTest : public ::testing::TestWithParam<NeighbourCase> {};

TEST_P(NeighbourParserTest, GivesTheRecordOrRefuses)
{
    const NeighbourCase& c = GetParam();
    // Needs a name of its own: the span given to the parser points into it and must stay valid
    // until the checks are done.
    const ExactBuffer buffer(c.bytes());
    // Starts empty, so it counts as given only if the parser writes to it.
    std::string_view reason;
    const auto record = parseNeighbour(buffer.span(), &reason);

    EXPECT_EQ(!reason.empty(), c.malformed) << "reason: " << reason;
    // Must stop the test on a mismatch, since the lines below dereference both the record and the
    // expected one.
    ASSERT_EQ(record.has_value(), c.neighbour.has_value());
    if (!record)
        return;
    EXPECT_EQ(record->address.text(), c.neighbour->address);
    EXPECT_EQ(record->ifindex, c.neighbour->ifindex);
    EXPECT_EQ(record->hasLinkAddress, c.neighbour->hasLinkAddress);
    // Comparing vectors checks the length as well as the bytes, so a 20-byte address cut to six
    // would fail.
    EXPECT_EQ(ByteVector(record->linkAddress.bytes().begin(), record->linkAddress.bytes().end()),
              c.neighbour->linkAddress);
    EXPECT_EQ(record->state, c.neighbour->state);
    EXPECT_EQ(record->router(), c.neighbour->router);
}

// Must stay above the table: objects of one file are initialised from top to bottom, and the table
// copies this vector.
const ByteVector kMacBytes(kMac.begin(), kMac.end());

// Where a case names no interface, neighbour() supplies index 7, which the expected record
// repeats. Among the broken attributes, one claims 2 bytes, less than its own 4-byte header, and
// one claims 64 bytes, more than the message has left; both come after a good NDA_DST, yet the
// whole message is refused.
const NeighbourCase kNeighbourCases[] = {
    {"permanent",
     [] { return neighbour(NUD_PERMANENT).attribute(NDA_DST, kAddress).attribute(NDA_LLADDR, kMac).bytes(); },
     Expected{"10.1.2.3", 7, true, kMacBytes, NUD_PERMANENT, false}, false},
    {"reachable_on_another_link",
     [] { return neighbour(NUD_REACHABLE, 42).attribute(NDA_DST, kAddress).attribute(NDA_LLADDR, kMac).bytes(); },
     Expected{"10.1.2.3", 42, true, kMacBytes, NUD_REACHABLE, false}, false},
    {"lladdr_before_dst",
     [] { return neighbour(NUD_STALE).attribute(NDA_LLADDR, kMac).attribute(NDA_DST, kAddress).bytes(); },
     Expected{"10.1.2.3", 7, true, kMacBytes, NUD_STALE, false}, false},
    {"incomplete_without_lladdr", [] { return neighbour(NUD_INCOMPLETE).attribute(NDA_DST, kAddress).bytes(); },
     Expected{"10.1.2.3", 7, false, {}, NUD_INCOMPLETE, false}, false},
    {"failed_without_lladdr", [] { return neighbour(NUD_FAILED).attribute(NDA_DST, kAddress).bytes(); },
     Expected{"10.1.2.3", 7, false, {}, NUD_FAILED, false}, false},
    {"noarp_and_permanent_bits_kept",
     [] {
         // The two bits, 0x40 and 0x80, must come back together as 0xc0; the parser does not
         // reduce the state to one of them.
         return neighbour(NUD_NOARP | NUD_PERMANENT).attribute(NDA_DST, kAddress).attribute(NDA_LLADDR, kMac).bytes();
     },
     Expected{"10.1.2.3", 7, true, kMacBytes, NUD_NOARP | NUD_PERMANENT, false}, false},
    {"twenty_byte_lladdr_kept_whole",
     [] { return neighbour(NUD_REACHABLE).attribute(NDA_DST, kAddress).attribute(NDA_LLADDR, sequence(20)).bytes(); },
     Expected{"10.1.2.3", 7, true, sequence(20), NUD_REACHABLE, false}, false},
    {"thirty_two_byte_lladdr_kept_whole",
     [] { return neighbour(NUD_REACHABLE).attribute(NDA_DST, kAddress).attribute(NDA_LLADDR, sequence(32)).bytes(); },
     Expected{"10.1.2.3", 7, true, sequence(32), NUD_REACHABLE, false}, false},
    {"four_byte_lladdr",
     [] {
         // A link address need not have six bytes: these four are kept as they are.
         const std::array<std::uint8_t, 4> tunnel = {192, 0, 2, 9};
         return neighbour(NUD_NOARP).attribute(NDA_DST, kAddress).attribute(NDA_LLADDR, tunnel).bytes();
     },
     Expected{"10.1.2.3", 7, true, {192, 0, 2, 9}, NUD_NOARP, false}, false},
    {"empty_lladdr",
     [] {
         // The attribute is a bare header with nla_len 4. It is present, so hasLinkAddress is true
         // although there are no bytes.
         return neighbour(NUD_PERMANENT).attribute(NDA_DST, kAddress).attribute(NDA_LLADDR, ByteVector{}).bytes();
     },
     Expected{"10.1.2.3", 7, true, {}, NUD_PERMANENT, false}, false},
    {"unknown_attribute_type_skipped",
     [] {
         // Three bytes of payload make nla_len 7, but the next attribute starts at offset 8. The
         // parser has to step by the padded length to find NDA_DST behind it.
         const std::array<std::uint8_t, 3> odd = {9, 9, 9};
         return neighbour(NUD_PERMANENT)
             .attribute(NDA_MAX + 7, odd)
             .attribute(NDA_DST, kAddress)
             .attribute(NDA_LLADDR, kMac)
             .bytes();
     },
     Expected{"10.1.2.3", 7, true, kMacBytes, NUD_PERMANENT, false}, false},
    {"state_none", [] { return neighbour(NUD_NONE).attribute(NDA_DST, kAddress).bytes(); },
     Expected{"10.1.2.3", 7, false, {}, NUD_NONE, false}, false},
    {"ipv6_reachable_router",
     [] {
         // The router mark travels in ndm_flags, not in ndm_state, so the state stays plain
         // NUD_REACHABLE.
         return neighbour(NUD_REACHABLE, 3, AF_INET6, NTF_ROUTER)
             .attribute(NDA_DST, kAddress6)
             .attribute(NDA_LLADDR, kMac)
             .bytes();
     },
     Expected{"fe80::1234", 3, true, kMacBytes, NUD_REACHABLE, true}, false},
    {"ipv6_incomplete", [] { return neighbour(NUD_INCOMPLETE, 3, AF_INET6).attribute(NDA_DST, kAddress6).bytes(); },
     Expected{"fe80::1234", 3, false, {}, NUD_INCOMPLETE, false}, false},
    {"ipv4_dst_of_sixteen_bytes",
     [] { return neighbour(NUD_PERMANENT).attribute(NDA_DST, kAddress6).attribute(NDA_LLADDR, kMac).bytes(); },
     std::nullopt, true},
    {"ipv6_dst_of_four_bytes",
     [] { return neighbour(NUD_PERMANENT, 7, AF_INET6).attribute(NDA_DST, kAddress).bytes(); }, std::nullopt, true},
    {"dst_of_three_bytes",
     [] {
         // Padding puts a zero byte after these three, so a parser that read four bytes without
         // checking nla_len would return 10.1.2.0.
         const std::array<std::uint8_t, 3> shortAddress = {10, 1, 2};
         return neighbour(NUD_PERMANENT).attribute(NDA_DST, shortAddress).bytes();
     },
     std::nullopt, true},
    {"no_dst", [] { return neighbour(NUD_PERMANENT).attribute(NDA_LLADDR, kMac).bytes(); }, std::nullopt, true},
    {"negative_ifindex", [] { return neighbour(NUD_PERMANENT, -1).attribute(NDA_DST, kAddress).bytes(); },
     std::nullopt, true},
    {"attribute_shorter_than_its_header",
     [] { return neighbour(NUD_PERMANENT).attribute(NDA_DST, kAddress).attributeHeader(2, NDA_LLADDR).bytes(); },
     std::nullopt, true},
    {"attribute_longer_than_the_message",
     [] { return neighbour(NUD_PERMANENT).attribute(NDA_DST, kAddress).attributeHeader(64, NDA_LLADDR).bytes(); },
     std::nullopt, true},
    {"attribute_beyond_nlmsg_len_is_not_read",
     [] {
         // nlmsg_len ends the message before NDA_DST, which follows in the same buffer.
         return neighbour(NUD_PERMANENT)
             .claimLength(NLMSG_HDRLEN + NLMSG_ALIGN(sizeof(ndmsg)))
             .attribute(NDA_DST, kAddress)
             .bytes();
     },
     std::nullopt, true},
    {"short_family_header",
     [] {
         // ndmsg takes 12 bytes and only 4 are here. The family byte already says AF_INET, so this
         // is a broken neighbour message with a reason, not one of another family to pass over.
         const std::uint8_t family[4] = {AF_INET, 0, 0, 0};
         return MessageBuilder(RTM_NEWNEIGH).raw(family, sizeof family).bytes();
     },
     std::nullopt, true},
    {"shorter_than_a_netlink_header", [] { return ByteVector{20, 0, 0, 0, RTM_NEWNEIGH, 0, 0, 0, 0, 0}; },
     std::nullopt, false},
    {"nlmsg_len_past_the_buffer",
     [] { return neighbour(NUD_PERMANENT).attribute(NDA_DST, kAddress).claimLength(4096).bytes(); }, std::nullopt,
     false},
    {"bridge_family_skipped",
     [] { return neighbour(NUD_PERMANENT, 7, AF_BRIDGE).attribute(NDA_LLADDR, kMac).bytes(); }, std::nullopt, false},
    {"other_message_type",
     [] {
         // The rest is what a neighbour message would hold, so the type alone has to rule it out.
         ndmsg header{};
         header.ndm_family = AF_INET;
         return MessageBuilder(RTM_NEWROUTE).family(header).attribute(NDA_DST, kAddress).bytes();
     },
     std::nullopt, false},
    {"empty_buffer", [] { return ByteVector{}; }, std::nullopt, false},
};

// The case names become part of the test names, so they must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Crafted, NeighbourParserTest, ::testing::ValuesIn(kNeighbourCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(NeighbourParserTest, LeavesTheReasonAloneForAnotherFamily)
{
    const ExactBuffer buffer(neighbour(NUD_PERMANENT, 7, AF_BRIDGE).attribute(NDA_LLADDR, kMac).bytes());
    // A value set beforehand shows whether the parser writes at all; the table test starts with an
    // empty reason and could not tell an untouched one from one set to empty.
    std::string_view reason = "untouched";
    EXPECT_FALSE(parseNeighbour(buffer.span(), &reason).has_value());
    EXPECT_EQ(reason, "untouched");
    EXPECT_FALSE(parseNeighbour(buffer.span()).has_value()) << "the reason is optional";
}

}  // namespace
}  // namespace platform::rtnl
