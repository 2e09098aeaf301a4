// The neighbour parser against crafted messages, well-formed and broken.
#include "platform/iphlpapi/neighbour_parser.h"
#include "tests/iphlpapi/netlink_bytes.h"

#include <gtest/gtest.h>
#include <linux/neighbour.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>

#include <array>
#include <functional>
#include <optional>

namespace platform::iphlpapi {
namespace {

using qn_test::ByteVector;
using qn_test::ExactBuffer;
using qn_test::MessageBuilder;

// Checks how parseNeighbour() turns RTM_NEWNEIGH messages into MIB_IPNETROW rows, and how
// rowTypeForState() maps the kernel's state bits to a row type. The first suite builds a message
// for each case and expects a row, a refusal with a reason, or silence for input that is not an
// IPv4 neighbour message. The second suite calls the mapping directly, with combined bits too. The
// row test compares each row with this one address, so a case that expects a row has to send it as
// NDA_DST.
constexpr std::array<std::uint8_t, 4> kAddress = {10, 1, 2, 3};
constexpr std::array<std::uint8_t, 6> kMac = {0x02, 0x1a, 0x0b, 0xff, 0x00, 0x7e};
// Longer than the eight bytes a row can hold, and with every byte different, so a row shows which
// part was kept.
constexpr std::array<std::uint8_t, 20> kLongAddress = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10,
                                                       11, 12, 13, 14, 15, 16, 17, 18, 19, 20};

// Kept apart from neighbour() so that a case can put the same header under another message type.
// Fields not set here stay zero.
ndmsg neighbourHeader(std::uint8_t family, int ifindex, std::uint16_t state)
{
    ndmsg header{};
    header.ndm_family = family;
    header.ndm_ifindex = ifindex;
    header.ndm_state = state;
    return header;
}

// The defaults give an IPv4 neighbour on interface 7, which is why most expected rows have index
// 7. Attributes are chained on afterwards, in the order the case needs.
MessageBuilder neighbour(std::uint16_t state, int ifindex = 7, std::uint8_t family = AF_INET)
{
    MessageBuilder builder(RTM_NEWNEIGH);
    builder.family(neighbourHeader(family, ifindex, state));
    return builder;
}

// physAddrLen is the number of bytes kept, at most 8, and the rest of physAddr is zero. The IP
// address is not listed, as it is the same for every row.
struct Expected {
    DWORD index;
    DWORD physAddrLen;
    std::array<BYTE, 8> physAddr;
    DWORD type;
};

// Without a row, malformed tells a broken neighbour message from one to pass over. An IPv4 entry
// without NDA_DST needs a reason; an IPv6 entry, an empty buffer or a claimed length past the
// buffer gives none.
struct NeighbourCase {
    const char* name;
    std::function<ByteVector()> bytes;
    std::optional<Expected> row;  // nullopt: no row
    bool malformed;               // a reason is given
};

// Lets gtest show the case's name in a failure instead of its raw bytes.
void PrintTo(const NeighbourCase& c, std::ostream* out) { *out << c.name; }

class NeighbourParserTest : public ::testing::TestWithParam<NeighbourCase> {};

TEST_P(NeighbourParserTest, GivesTheRowOrRefuses)
{
    const NeighbourCase& c = GetParam();
    const ExactBuffer buffer(c.bytes());
    std::string_view reason;
    const auto row = parseNeighbour(buffer.span(), &reason);

    // Checked before the row, so a wrong refusal shows the parser's own reason in the output.
    EXPECT_EQ(!reason.empty(), c.malformed) << "reason: " << reason;
    // Stops the test on a mismatch, since c.row is dereferenced below whenever the parser gave a
    // row.
    ASSERT_EQ(row.has_value(), c.row.has_value());
    if (!row)
        return;
    EXPECT_EQ(row->dwIndex, c.row->index);
    EXPECT_EQ(row->dwPhysAddrLen, c.row->physAddrLen);
    EXPECT_EQ(std::to_array(row->bPhysAddr), c.row->physAddr);
    EXPECT_EQ(row->dwType, c.row->type);
    std::array<std::uint8_t, 4> address;
    // Copied as bytes and not compared as a number, so the check holds on any byte order: 10 must
    // come first in memory and 3 last.
    std::memcpy(address.data(), &row->dwAddr, 4);
    EXPECT_EQ(address, kAddress) << "dwAddr keeps network order";
}

constexpr std::array<BYTE, 8> kMacRow = {0x02, 0x1a, 0x0b, 0xff, 0x00, 0x7e, 0, 0};
// Expected with length 0, both when NDA_LLADDR is missing and when it is there but empty.
constexpr std::array<BYTE, 8> kNoMac = {};

// The row type follows from the state and not from whether a hardware address came along: a
// permanent entry with an empty address is still static. The order of NDA_DST and NDA_LLADDR must
// not matter either.
const NeighbourCase kNeighbourCases[] = {
    {"permanent",
     [] { return neighbour(NUD_PERMANENT).attribute(NDA_DST, kAddress).attribute(NDA_LLADDR, kMac).bytes(); },
     Expected{7, 6, kMacRow, MIB_IPNET_TYPE_STATIC}, false},
    {"reachable_on_another_link",
     [] { return neighbour(NUD_REACHABLE, 42).attribute(NDA_DST, kAddress).attribute(NDA_LLADDR, kMac).bytes(); },
     Expected{42, 6, kMacRow, MIB_IPNET_TYPE_DYNAMIC}, false},
    {"lladdr_before_dst",
     [] { return neighbour(NUD_STALE).attribute(NDA_LLADDR, kMac).attribute(NDA_DST, kAddress).bytes(); },
     Expected{7, 6, kMacRow, MIB_IPNET_TYPE_DYNAMIC}, false},
    {"incomplete_without_lladdr",
     [] { return neighbour(NUD_INCOMPLETE).attribute(NDA_DST, kAddress).bytes(); },
     Expected{7, 0, kNoMac, MIB_IPNET_TYPE_INVALID}, false},
    {"failed_without_lladdr",
     [] { return neighbour(NUD_FAILED).attribute(NDA_DST, kAddress).bytes(); },
     Expected{7, 0, kNoMac, MIB_IPNET_TYPE_INVALID}, false},
    {"noarp",
     [] { return neighbour(NUD_NOARP).attribute(NDA_DST, kAddress).attribute(NDA_LLADDR, kMac).bytes(); },
     Expected{7, 6, kMacRow, MIB_IPNET_TYPE_STATIC}, false},
    {"twenty_byte_lladdr_keeps_eight",
     [] { return neighbour(NUD_REACHABLE).attribute(NDA_DST, kAddress).attribute(NDA_LLADDR, kLongAddress).bytes(); },
     Expected{7, 8, {1, 2, 3, 4, 5, 6, 7, 8}, MIB_IPNET_TYPE_DYNAMIC}, false},
    {"four_byte_lladdr",
     [] {
         // A link-layer address need not be six bytes long. Four give length 4 and four zeros
         // behind them.
         const std::array<std::uint8_t, 4> tunnel = {192, 0, 2, 9};
         return neighbour(NUD_NOARP).attribute(NDA_DST, kAddress).attribute(NDA_LLADDR, tunnel).bytes();
     },
     Expected{7, 4, {192, 0, 2, 9, 0, 0, 0, 0}, MIB_IPNET_TYPE_STATIC}, false},
    {"empty_lladdr",
     [] {
         // An empty attribute is no error: the row has length 0 and keeps the static type of its
         // permanent state.
         return neighbour(NUD_PERMANENT).attribute(NDA_DST, kAddress).attribute(NDA_LLADDR, ByteVector{}).bytes();
     },
     Expected{7, 0, kNoMac, MIB_IPNET_TYPE_STATIC}, false},
    {"unknown_attribute_type_skipped",
     [] {
         // Three bytes and the four-byte header make 7, padded to 8. NDA_DST is found only if the
         // parser skips the padding as well.
         const std::array<std::uint8_t, 3> odd = {9, 9, 9};
         return neighbour(NUD_PERMANENT)
             .attribute(NDA_MAX + 7, odd)
             .attribute(NDA_DST, kAddress)
             .attribute(NDA_LLADDR, kMac)
             .bytes();
     },
     Expected{7, 6, kMacRow, MIB_IPNET_TYPE_STATIC}, false},
    {"state_none", [] { return neighbour(NUD_NONE).attribute(NDA_DST, kAddress).bytes(); },
     Expected{7, 0, kNoMac, MIB_IPNET_TYPE_OTHER}, false},
    {"dst_of_sixteen_bytes",
     [] {
         // The header says AF_INET, so an address of 16 bytes contradicts it and the message is
         // malformed. The same attribute under AF_INET6 is skipped without a reason.
         const std::array<std::uint8_t, 16> v6 = {0xfe, 0x80};
         return neighbour(NUD_PERMANENT).attribute(NDA_DST, v6).attribute(NDA_LLADDR, kMac).bytes();
     },
     std::nullopt, true},
    {"dst_of_three_bytes",
     [] {
         // One byte short of an IPv4 address: refused, not filled up with a zero.
         const std::array<std::uint8_t, 3> shortAddress = {10, 1, 2};
         return neighbour(NUD_PERMANENT).attribute(NDA_DST, shortAddress).bytes();
     },
     std::nullopt, true},
    {"no_dst", [] { return neighbour(NUD_PERMANENT).attribute(NDA_LLADDR, kMac).bytes(); }, std::nullopt, true},
    {"attribute_shorter_than_its_header",
     [] { return neighbour(NUD_PERMANENT).attribute(NDA_DST, kAddress).attributeHeader(2, NDA_LLADDR).bytes(); },
     std::nullopt, true},
    {"attribute_longer_than_the_message",
     [] { return neighbour(NUD_PERMANENT).attribute(NDA_DST, kAddress).attributeHeader(64, NDA_LLADDR).bytes(); },
     std::nullopt, true},
    {"attribute_beyond_nlmsg_len_is_not_read",
     [] {
         // nlmsg_len ends the message before NDA_DST, which follows in the same buffer.
         return neighbour(NUD_PERMANENT).claimLength(NLMSG_HDRLEN + NLMSG_ALIGN(sizeof(ndmsg)))
             .attribute(NDA_DST, kAddress)
             .bytes();
     },
     std::nullopt, true},
    {"short_family_header",
     [] {
         // Four bytes of the 12 in ndmsg. The family could be read and is AF_INET, yet the
         // incomplete header makes the message malformed.
         const std::uint8_t family[4] = {AF_INET, 0, 0, 0};
         return MessageBuilder(RTM_NEWNEIGH).raw(family, sizeof family).bytes();
     },
     std::nullopt, true},
    {"shorter_than_a_netlink_header", [] { return ByteVector{20, 0, 0, 0, RTM_NEWNEIGH, 0, 0, 0, 0, 0}; },
     std::nullopt, false},
    {"nlmsg_len_past_the_buffer",
     [] { return neighbour(NUD_PERMANENT).attribute(NDA_DST, kAddress).claimLength(4096).bytes(); }, std::nullopt,
     false},
    {"ipv6_family_skipped",
     [] {
         // A well-formed entry of another family is ordinary in a neighbour dump, so it yields
         // neither a row nor a reason.
         const std::array<std::uint8_t, 16> v6 = {0xfe, 0x80};
         return neighbour(NUD_REACHABLE, 7, AF_INET6).attribute(NDA_DST, v6).attribute(NDA_LLADDR, kMac).bytes();
     },
     std::nullopt, false},
    {"bridge_family_skipped",
     [] { return neighbour(NUD_PERMANENT, 7, AF_BRIDGE).attribute(NDA_LLADDR, kMac).bytes(); }, std::nullopt,
     false},
    {"other_message_type",
     [] {
         // Header and address would make a valid row under RTM_NEWNEIGH, so this case depends on
         // the check of the message type alone.
         MessageBuilder builder(RTM_NEWROUTE);
         return builder.family(neighbourHeader(AF_INET, 7, NUD_PERMANENT)).attribute(NDA_DST, kAddress).bytes();
     },
     std::nullopt, false},
    {"empty_buffer", [] { return ByteVector{}; }, std::nullopt, false},
};

// gtest accepts only letters, digits and underscores in these names and needs each to be unique.
INSTANTIATE_TEST_SUITE_P(Crafted, NeighbourParserTest, ::testing::ValuesIn(kNeighbourCases),
                         [](const auto& info) { return std::string(info.param.name); });

// state may hold several NUD bits at once; type is the single row type they must come to.
struct StateCase {
    std::uint16_t state;
    DWORD type;
};

class RowTypeTest : public ::testing::TestWithParam<StateCase> {};

// The state is printed in hexadecimal because its bits decide the result, and the parameters carry
// no names.
TEST_P(RowTypeTest, TestsStateBits)
{
    EXPECT_EQ(rowTypeForState(GetParam().state), GetParam().type) << "state 0x" << std::hex << GetParam().state;
}

// The combined states fix the order of precedence: static before dynamic before invalid. NUD_NOARP
// with NUD_REACHABLE is 0x42 and gives static; NUD_STALE with NUD_INCOMPLETE is 0x05 and gives
// dynamic. A state with none of the known bits, such as 0 or 0x100, gives other. A comparison with
// single values instead of a bit test would fail on the combinations.
INSTANTIATE_TEST_SUITE_P(
    States, RowTypeTest,
    ::testing::Values(StateCase{NUD_NONE, MIB_IPNET_TYPE_OTHER}, StateCase{NUD_INCOMPLETE, MIB_IPNET_TYPE_INVALID},
                      StateCase{NUD_REACHABLE, MIB_IPNET_TYPE_DYNAMIC}, StateCase{NUD_STALE, MIB_IPNET_TYPE_DYNAMIC},
                      StateCase{NUD_DELAY, MIB_IPNET_TYPE_DYNAMIC}, StateCase{NUD_PROBE, MIB_IPNET_TYPE_DYNAMIC},
                      StateCase{NUD_FAILED, MIB_IPNET_TYPE_INVALID}, StateCase{NUD_NOARP, MIB_IPNET_TYPE_STATIC},
                      StateCase{NUD_PERMANENT, MIB_IPNET_TYPE_STATIC},
                      StateCase{NUD_PERMANENT | NUD_NOARP, MIB_IPNET_TYPE_STATIC},
                      StateCase{NUD_NOARP | NUD_REACHABLE, MIB_IPNET_TYPE_STATIC},
                      StateCase{NUD_STALE | NUD_INCOMPLETE, MIB_IPNET_TYPE_DYNAMIC},
                      StateCase{NUD_FAILED | NUD_INCOMPLETE, MIB_IPNET_TYPE_INVALID},
                      StateCase{0x100, MIB_IPNET_TYPE_OTHER}));

}  // namespace
}  // namespace platform::iphlpapi
