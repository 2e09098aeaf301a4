// The route parser against crafted get replies of both families, well-formed and broken.
#include "platform/rtnl/parsers.h"
#include "tests/rtnl/netlink_bytes.h"

#include <gtest/gtest.h>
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

constexpr std::array<std::uint8_t, 4> kDestination = {10, 9, 8, 7};
constexpr std::array<std::uint8_t, 4> kGateway = {10, 9, 0, 1};
constexpr std::array<std::uint8_t, 4> kSource = {10, 9, 0, 2};
// Also serves as the destination of the wrong length in the IPv4 case, just as the 4-byte gateway
// does in an IPv6 one.
constexpr std::array<std::uint8_t, 16> kDestination6 = {0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x07};

// Starts a reply for a single host, to which the cases chain their attributes. A family other than
// AF_INET gets prefix length 128, which also covers the AF_BRIDGE case, where the message is
// skipped.
MessageBuilder route(std::uint8_t family, std::uint8_t type = RTN_UNICAST)
{
    rtmsg info{};
    info.rtm_family = family;
    info.rtm_dst_len = family == AF_INET ? 32 : 128;
    info.rtm_table = RT_TABLE_MAIN;
    info.rtm_type = type;
    // Sequence, port and flags are 1, 0 and 0. parseRoute is given no values to match them
    // against; that is the reply walker's part.
    MessageBuilder builder(RTM_NEWROUTE, 1, 0, 0);
    builder.family(info);
    return builder;
}

struct Expected {
    // Addresses are kept as text and compared with what text() gives, so the IPv6 case also fixes
    // the shortened form 2001:db8::7.
    std::string destination;
    std::uint32_t outputIfindex;
    std::string gateway;  // empty: direct
    std::string preferredSource;
    std::uint8_t type;
    bool local;
};

struct RouteCase {
    const char* name;
    std::function<ByteVector()> bytes;
    // Together with malformed this gives three outcomes: a route, a broken message (no route,
    // malformed true) and a message that is not for this parser (no route, malformed false).
    std::optional<Expected> route;
    bool malformed;
};

void PrintTo(const RouteCase& c, std::ostream* out) { *out << c.name; }

class RouteParserTest : public ::testing::TestWithParam<RouteCase> {};

TEST_P(RouteParserTest, GivesTheRouteOrRefuses)
{
    const RouteCase& c = GetParam();
    const ExactBuffer buffer(c.bytes());
    // Starts empty and is expected to stay so unless the message is broken. It is what tells a
    // refusal from a skip, as both return no record.
    std::string_view reason;
    const auto record = parseRoute(buffer.span(), &reason);

    // Comes before the assertion on the record, so that the parser's reason is printed even when
    // the test ends there.
    EXPECT_EQ(!reason.empty(), c.malformed) << "reason: " << reason;
    // Ends the test on a mismatch, since the lines below dereference both the record and the
    // expected route.
    ASSERT_EQ(record.has_value(), c.route.has_value());
    if (!record)
        return;
    EXPECT_EQ(record->destination.text(), c.route->destination);
    EXPECT_EQ(record->outputIfindex, c.route->outputIfindex);
    EXPECT_EQ(record->gateway.text(), c.route->gateway);
    // A route is direct exactly when the reply named no gateway.
    EXPECT_EQ(record->direct(), c.route->gateway.empty());
    EXPECT_EQ(record->preferredSource.text(), c.route->preferredSource);
    EXPECT_EQ(record->type, c.route->type);
    EXPECT_EQ(record->local(), c.route->local);
}

// Broken rows spoil one thing each, mostly an attribute's size. The size an address must have
// follows from the message's family, so the same 16 bytes are right in the ipv6 row and wrong in
// an IPv4 one.
const RouteCase kRouteCases[] = {
    {"direct",
     [] {
         // Table 254 is RT_TABLE_MAIN, the same value the header carries.
         return route(AF_INET)
             .attribute(RTA_TABLE, 254u)
             .attribute(RTA_DST, kDestination)
             .attribute(RTA_OIF, 5u)
             .attribute(RTA_PREFSRC, kSource)
             .bytes();
     },
     Expected{"10.9.8.7", 5, "", "10.9.0.2", RTN_UNICAST, false}, false},
    {"through_a_gateway",
     [] {
         return route(AF_INET).attribute(RTA_DST, kDestination).attribute(RTA_GATEWAY, kGateway).attribute(RTA_OIF, 6u).bytes();
     },
     Expected{"10.9.8.7", 6, "10.9.0.1", "", RTN_UNICAST, false}, false},
    {"local", [] { return route(AF_INET, RTN_LOCAL).attribute(RTA_DST, kSource).attribute(RTA_OIF, 1u).bytes(); },
     Expected{"10.9.0.2", 1, "", "", RTN_LOCAL, true}, false},
    {"ipv6", [] { return route(AF_INET6).attribute(RTA_DST, kDestination6).attribute(RTA_OIF, 3u).bytes(); },
     Expected{"2001:db8::7", 3, "", "", RTN_UNICAST, false}, false},
    {"without_destination", [] { return route(AF_INET).attribute(RTA_OIF, 3u).bytes(); },
     Expected{"", 3, "", "", RTN_UNICAST, false}, false},
    {"oif_of_two_bytes",
     [] {
         // An interface index takes four bytes. Read as a little-endian number these two would
         // give a plausible 5, so the size must be checked before the value is used.
         const std::uint8_t oif[2] = {5, 0};
         return route(AF_INET).attribute(RTA_DST, kDestination).attribute(RTA_OIF, oif).bytes();
     },
     std::nullopt, true},
    {"ipv4_destination_of_sixteen_bytes", [] { return route(AF_INET).attribute(RTA_DST, kDestination6).bytes(); },
     std::nullopt, true},
    {"ipv6_gateway_of_four_bytes",
     [] { return route(AF_INET6).attribute(RTA_DST, kDestination6).attribute(RTA_GATEWAY, kGateway).bytes(); },
     std::nullopt, true},
    {"source_of_three_bytes",
     [] {
         // Three bytes fit neither an IPv4 nor an IPv6 address.
         const std::uint8_t source[3] = {10, 9, 0};
         return route(AF_INET).attribute(RTA_DST, kDestination).attribute(RTA_PREFSRC, source).bytes();
     },
     std::nullopt, true},
    {"attribute_shorter_than_its_header",
     [] { return route(AF_INET).attribute(RTA_DST, kDestination).attributeHeader(2, RTA_OIF).bytes(); }, std::nullopt,
     true},
    {"short_family_header",
     [] {
         // Eight bytes where rtmsg has 12. The family byte is valid, so the length is what must
         // stop the parser.
         const std::uint8_t family[8] = {AF_INET};
         return MessageBuilder(RTM_NEWROUTE).raw(family, sizeof family).bytes();
     },
     std::nullopt, true},
    {"other_family_skipped", [] { return route(AF_BRIDGE).attribute(RTA_OIF, 3u).bytes(); }, std::nullopt, false},
    {"other_message_type",
     [] {
         // The header and attribute are well formed for a route, so the message type alone makes
         // the parser skip it.
         rtmsg info{};
         info.rtm_family = AF_INET;
         return MessageBuilder(RTM_NEWNEIGH).family(info).attribute(RTA_OIF, 3u).bytes();
     },
     std::nullopt, false},
};

INSTANTIATE_TEST_SUITE_P(Crafted, RouteParserTest, ::testing::ValuesIn(kRouteCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace platform::rtnl
