// The module's edge for neighbours: rows made from core records, with fixed expected bytes.
#include "platform/iphlpapi/ip_net_row.h"

#include <gtest/gtest.h>

#include <linux/neighbour.h>
#include <sys/socket.h>

#include <array>
#include <cstring>
#include <vector>

namespace platform::iphlpapi {
namespace {

using rtnl::IpAddress;
using rtnl::MacAddress;
using rtnl::Neighbour;

// Checks ipNetRow, which turns a neighbour record into a MIB_IPNETROW, and rowTypeForState, which
// maps kernel neighbour states to row types. A row case sets the fields of a Neighbour, converts
// it and compares the result with bytes written out by hand, so a mistake in the conversion cannot
// repeat itself in the expectation. A second suite calls the state mapping directly to cover
// single bits, combined bits and an unknown one.
struct RowCase {
    const char* name;
    std::uint32_t ifindex;
    std::vector<std::uint8_t> linkAddress;  // empty: an empty NDA_LLADDR, or none
    // Separate from the bytes, since a neighbour may have a link-layer address attribute of length
    // zero.
    bool hasLinkAddress;
    std::uint16_t state;
    DWORD physLength;
    // Elements left out are zero, so {} expects eight zero bytes.
    std::array<BYTE, 8> physAddress;
    DWORD type;
};

void PrintTo(const RowCase& c, std::ostream* out) { *out << c.name; }

class IpNetRowTest : public ::testing::TestWithParam<RowCase> {};

TEST_P(IpNetRowTest, MakesTheRow)
{
    const RowCase& c = GetParam();
    Neighbour neighbour;
    // Fixed for all cases; parse yields an optional, dereferenced here because the literal is a
    // valid address.
    neighbour.address = *IpAddress::parse("192.0.2.45");
    neighbour.ifindex = c.ifindex;
    neighbour.hasLinkAddress = c.hasLinkAddress;
    neighbour.linkAddress = MacAddress(c.linkAddress);
    neighbour.state = c.state;

    const MIB_IPNETROW row = ipNetRow(neighbour);
    EXPECT_EQ(row.dwIndex, c.ifindex);
    const std::uint8_t address[4] = {192, 0, 2, 45};
    // Compares memory and not a number, so the expected order 192, 0, 2, 45 holds on hosts of
    // either byte order.
    EXPECT_EQ(std::memcmp(&row.dwAddr, address, 4), 0) << "network order";
    EXPECT_EQ(row.dwPhysAddrLen, c.physLength);
    // All eight bytes are compared, not just physLength of them: a six-byte address must be
    // followed by two zeros.
    EXPECT_EQ(std::memcmp(row.bPhysAddr, c.physAddress.data(), 8), 0);
    EXPECT_EQ(row.dwType, c.type);
}

// Twenty bytes are cut to the first eight and the length says 8. A failed neighbour keeps its old
// address bytes but gets the invalid type, so a reader of rows must look at the type before using
// the address.
const RowCase kRowCases[] = {
    {"permanent", 7, {0x02, 0x1a, 0x0b, 0xff, 0x00, 0x7e}, true, NUD_PERMANENT, 6,
     {0x02, 0x1a, 0x0b, 0xff, 0x00, 0x7e, 0, 0}, MIB_IPNET_TYPE_STATIC},
    {"reachable_on_another_link", 42, {0x02, 0x1a, 0x0b, 0xff, 0x00, 0x7e}, true, NUD_REACHABLE, 6,
     {0x02, 0x1a, 0x0b, 0xff, 0x00, 0x7e, 0, 0}, MIB_IPNET_TYPE_DYNAMIC},
    {"twenty_byte_lladdr_keeps_eight", 7,
     {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}, true, NUD_REACHABLE, 8,
     {1, 2, 3, 4, 5, 6, 7, 8}, MIB_IPNET_TYPE_DYNAMIC},
    {"eight_byte_lladdr", 7, {1, 2, 3, 4, 5, 6, 7, 8}, true, NUD_STALE, 8, {1, 2, 3, 4, 5, 6, 7, 8},
     MIB_IPNET_TYPE_DYNAMIC},
    {"four_byte_lladdr", 7, {192, 0, 2, 9}, true, NUD_NOARP, 4, {192, 0, 2, 9, 0, 0, 0, 0}, MIB_IPNET_TYPE_STATIC},
    {"empty_lladdr", 7, {}, true, NUD_PERMANENT, 0, {}, MIB_IPNET_TYPE_STATIC},
    {"incomplete_without_lladdr", 7, {}, false, NUD_INCOMPLETE, 0, {}, MIB_IPNET_TYPE_INVALID},
    {"failed_keeping_an_old_lladdr", 3, {0x0a, 1, 2, 3, 4, 5}, true, NUD_FAILED, 6, {0x0a, 1, 2, 3, 4, 5, 0, 0},
     MIB_IPNET_TYPE_INVALID},
    {"state_none", 7, {}, false, NUD_NONE, 0, {}, MIB_IPNET_TYPE_OTHER},
};

INSTANTIATE_TEST_SUITE_P(Records, IpNetRowTest, ::testing::ValuesIn(kRowCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct StateCase {
    std::uint16_t state;
    DWORD type;
};

class RowTypeTest : public ::testing::TestWithParam<StateCase> {};

TEST_P(RowTypeTest, TestsStateBits)
{
    // Printed in hex because the state is a set of bits.
    EXPECT_EQ(rowTypeForState(GetParam().state), GetParam().type) << "state 0x" << std::hex << GetParam().state;
}

// Combined states show the precedence: a static bit beats a dynamic one (NOARP with REACHABLE is
// static), and a dynamic bit beats an invalid one (STALE with INCOMPLETE is dynamic). Comparing
// the state for equality would miss these. No bits, or only the unknown bit 0x100, give the other
// type.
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
