// IPv4 and IPv6 addresses: literals, kernel bytes, network order, loopback and link-local.
#include "platform/rtnl/ip_address.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <optional>
#include <vector>

namespace platform::rtnl {
namespace {

// Two parameterised suites and three plain tests check how an IpAddress is made and read back. A
// literal goes through parse, its family, size, text and range flags are compared with the table
// row, and its bytes then go through fromBytes, which must give an equal address. The second table
// varies the byte count against the family. The plain tests take an embedded NUL, network order
// and the default-made value. No test needs a kernel socket or leaves state for another.
struct LiteralCase {
    const char* text;
    std::uint8_t family;  // 0: refused
    const char* printed;
    bool loopback;
    bool linkLocal = false;
};

class IpAddressLiteralTest : public ::testing::TestWithParam<LiteralCase> {};

TEST_P(IpAddressLiteralTest, ParsesAndPrints)
{
    const LiteralCase& c = GetParam();
    const auto parsed = IpAddress::parse(c.text);
    // Acceptance and refusal share this check. A literal accepted against the table stops here,
    // since its row describes no address to compare with.
    ASSERT_EQ(parsed.has_value(), c.family != 0) << c.text;
    if (!parsed)
        return;
    EXPECT_EQ(parsed->family, c.family);
    EXPECT_EQ(parsed->size(), c.family == AF_INET ? 4u : 16u);
    EXPECT_EQ(parsed->view().size(), parsed->size());
    EXPECT_EQ(parsed->text(), c.printed);
    EXPECT_EQ(parsed->isLoopback(), c.loopback);
    EXPECT_EQ(parsed->isLinkLocal(), c.linkLocal) << c.text;
    // The round trip also tests view(): its length has to be the one fromBytes accepts for that
    // family.
    const auto again = IpAddress::fromBytes(parsed->family, parsed->view());
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(*again, *parsed);
}

INSTANTIATE_TEST_SUITE_P(
    Literals, IpAddressLiteralTest,
    ::testing::Values(LiteralCase{"10.1.2.3", AF_INET, "10.1.2.3", false},
                      LiteralCase{"127.0.0.1", AF_INET, "127.0.0.1", true},
                      LiteralCase{"127.255.0.9", AF_INET, "127.255.0.9", true},
                      LiteralCase{"0.0.0.0", AF_INET, "0.0.0.0", false},
                      LiteralCase{"::1", AF_INET6, "::1", true},
                      LiteralCase{"FE80:0:0::1:2", AF_INET6, "fe80::1:2", false, true},
                      LiteralCase{"febf::1", AF_INET6, "febf::1", false, true},
                      LiteralCase{"fec0::1", AF_INET6, "fec0::1", false, false},
                      LiteralCase{"fe7f::1", AF_INET6, "fe7f::1", false, false},
                      LiteralCase{"169.254.10.1", AF_INET, "169.254.10.1", false, true},
                      LiteralCase{"169.255.0.1", AF_INET, "169.255.0.1", false, false},
                      LiteralCase{"::ffff:127.0.0.1", AF_INET6, "::ffff:127.0.0.1", false},
                      LiteralCase{"2001:db8::", AF_INET6, "2001:db8::", false},
                      LiteralCase{"", 0, "", false}, LiteralCase{"10.1.2", 0, "", false},
                      LiteralCase{"10.1.2.256", 0, "", false}, LiteralCase{" 10.1.2.3", 0, "", false},
                      LiteralCase{"host.example", 0, "", false}, LiteralCase{"fe80::1%eth0", 0, "", false},
                      LiteralCase{"1:2:3:4:5:6:7:8:9", 0, "", false},
                      LiteralCase{"0000:0000:0000:0000:0000:0000:0000:0000:0", 0, "", false}));

TEST(IpAddressTest, RefusesAnEmbeddedNul)
{
    using namespace std::string_view_literals;
    // The sv suffix keeps the NUL and the tail in the view. A plain const char* would end at the
    // NUL and read as the valid 10.1.2.3.
    EXPECT_FALSE(IpAddress::parse("10.1.2.3\0junk"sv).has_value());
}

TEST(IpAddressTest, V4KeepsNetworkOrder)
{
    // htonl puts 0x0a first in memory on any host, so the bytes are 10, 1, 2, 3.
    const std::uint32_t networkOrder = htonl(0x0a010203);
    const IpAddress address = IpAddress::v4(networkOrder);
    EXPECT_EQ(address.family, AF_INET);
    EXPECT_EQ(address.text(), "10.1.2.3");
    EXPECT_EQ(address.v4NetworkOrder(), networkOrder);
    EXPECT_EQ(IpAddress::parse("::1")->v4NetworkOrder(), 0u) << "no IPv4 value for IPv6";
}

struct BytesCase {
    std::uint8_t family;
    std::size_t length;
    bool accepted;
};

class IpAddressBytesTest : public ::testing::TestWithParam<BytesCase> {};

TEST_P(IpAddressBytesTest, TakesOnlyTheFamilysLength)
{
    // The filling is the same for each row, so only family and length can decide.
    const std::vector<std::uint8_t> bytes(GetParam().length, 7);
    EXPECT_EQ(IpAddress::fromBytes(GetParam().family, bytes).has_value(), GetParam().accepted);
}

INSTANTIATE_TEST_SUITE_P(Lengths, IpAddressBytesTest,
                         ::testing::Values(BytesCase{AF_INET, 4, true}, BytesCase{AF_INET, 3, false},
                                           BytesCase{AF_INET, 16, false}, BytesCase{AF_INET6, 16, true},
                                           BytesCase{AF_INET6, 4, false}, BytesCase{AF_INET6, 17, false},
                                           BytesCase{AF_UNSPEC, 4, false}, BytesCase{AF_PACKET, 6, false},
                                           BytesCase{AF_INET, 0, false}));

TEST(IpAddressTest, UnsetHasNoTextAndNoBytes)
{
    const IpAddress unset;
    EXPECT_EQ(unset.size(), 0u);
    EXPECT_TRUE(unset.view().empty());
    EXPECT_EQ(unset.text(), "");
    EXPECT_FALSE(unset.isLoopback());
    EXPECT_FALSE(unset.isLinkLocal());
}

}  // namespace
}  // namespace platform::rtnl
