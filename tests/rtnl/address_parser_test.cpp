// The interface address parser against crafted messages of both families, well-formed and broken.
#include "platform/rtnl/parsers.h"
#include "tests/rtnl/netlink_bytes.h"

#include <gtest/gtest.h>
#include <linux/if_addr.h>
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

// Feeds crafted netlink messages to parseAddress and compares either the decoded record or the
// kind of refusal. The address helper starts a message, the table's lambdas add attributes or
// damage it, and one parameterised test runs over the rows. The parser's answer has three forms: a
// record, no record with a reason for a malformed message, and no record without a reason for a
// message that is simply not its concern.
constexpr std::array<std::uint8_t, 4> kLocal = {10, 0, 0, 1};
constexpr std::array<std::uint8_t, 4> kPeer = {10, 0, 0, 2};
// The bytes of 2001:db8::5. At sixteen bytes it also serves as the wrong length for an IPv4
// attribute, as kLocal does for IPv6.
constexpr std::array<std::uint8_t, 16> kAddress6 = {0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x05};

// Starts an RTM_NEWADDR message with its family header and returns the builder, so that a row can
// chain the attributes it needs. Rows that do not name an interface expect index 4, the default
// here.
MessageBuilder address(std::uint8_t family, std::uint8_t prefix, std::uint32_t ifindex = 4,
                       std::uint8_t scope = RT_SCOPE_UNIVERSE)
{
    ifaddrmsg info{};
    info.ifa_family = family;
    info.ifa_prefixlen = prefix;
    info.ifa_index = ifindex;
    info.ifa_scope = scope;
    MessageBuilder builder(RTM_NEWADDR);
    builder.family(info);
    return builder;
}

struct Expected {
    std::uint32_t ifindex;
    std::string address;
    std::uint8_t prefixLength;
    std::uint8_t scope;
    std::string label;
};

// One row of the table. The message is a function, so it is built when its test runs and not
// during static initialisation. No address with malformed true means refused with a reason; no
// address with malformed false means passed over silently.
struct AddressCase {
    const char* name;
    std::function<ByteVector()> bytes;
    std::optional<Expected> address;
    bool malformed;
};

// Makes gtest name the row in its output, where it would otherwise dump the object's raw bytes.
void PrintTo(const AddressCase& c, std::ostream* out) { *out << c.name; }

class AddressParserTest : public ::testing::TestWithParam<AddressCase> {};

TEST_P(AddressParserTest, GivesTheAddressOrRefuses)
{
    const AddressCase& c = GetParam();
    // A named local, because the span handed to the parser refers to the buffer's memory and must
    // not outlive it.
    const ExactBuffer buffer(c.bytes());
    std::string_view reason;
    const auto record = parseAddress(buffer.span(), &reason);

    EXPECT_EQ(!reason.empty(), c.malformed) << "reason: " << reason;
    // Fatal, so that the comparisons below do not read an empty optional on either side.
    ASSERT_EQ(record.has_value(), c.address.has_value());
    if (!record)
        return;
    EXPECT_EQ(record->ifindex, c.address->ifindex);
    EXPECT_EQ(record->address.text(), c.address->address);
    EXPECT_EQ(record->prefixLength, c.address->prefixLength);
    EXPECT_EQ(record->scope, c.address->scope);
    EXPECT_EQ(record->label, c.address->label);
}

const AddressCase kAddressCases[] = {
    {"ipv4_with_label",
     [] {
         return address(AF_INET, 24)
             .attribute(IFA_ADDRESS, kLocal)
             .attribute(IFA_LOCAL, kLocal)
             .attribute(IFA_LABEL, "eth0")
             .bytes();
     },
     Expected{4, "10.0.0.1", 24, RT_SCOPE_UNIVERSE, "eth0"}, false},
    {"point_to_point_takes_the_local_address",
     [] { return address(AF_INET, 32).attribute(IFA_ADDRESS, kPeer).attribute(IFA_LOCAL, kLocal).bytes(); },
     Expected{4, "10.0.0.1", 32, RT_SCOPE_UNIVERSE, ""}, false},
    {"only_ifa_address",
     [] { return address(AF_INET, 8, 1, RT_SCOPE_HOST).attribute(IFA_ADDRESS, kPeer).bytes(); },
     Expected{1, "10.0.0.2", 8, RT_SCOPE_HOST, ""}, false},
    {"ipv6",
     [] { return address(AF_INET6, 64, 9).attribute(IFA_ADDRESS, kAddress6).attribute(IFA_FLAGS, 0x80u).bytes(); },
     Expected{9, "2001:db8::5", 64, RT_SCOPE_UNIVERSE, ""}, false},
    {"ipv6_full_prefix", [] { return address(AF_INET6, 128).attribute(IFA_ADDRESS, kAddress6).bytes(); },
     Expected{4, "2001:db8::5", 128, RT_SCOPE_UNIVERSE, ""}, false},
    {"ipv4_prefix_too_long", [] { return address(AF_INET, 33).attribute(IFA_LOCAL, kLocal).bytes(); }, std::nullopt,
     true},
    {"ipv6_prefix_too_long", [] { return address(AF_INET6, 129).attribute(IFA_ADDRESS, kAddress6).bytes(); },
     std::nullopt, true},
    {"ipv4_of_sixteen_bytes", [] { return address(AF_INET, 24).attribute(IFA_LOCAL, kAddress6).bytes(); },
     std::nullopt, true},
    {"ipv6_of_four_bytes", [] { return address(AF_INET6, 64).attribute(IFA_ADDRESS, kLocal).bytes(); }, std::nullopt,
     true},
    {"no_address", [] { return address(AF_INET, 24).attribute(IFA_LABEL, "eth0").bytes(); }, std::nullopt, true},
    {"label_without_nul",
     [] {
         // An array of four characters carries no terminator, unlike the string literal used for
         // the label in the other rows.
         const std::array<std::uint8_t, 4> label = {'e', 't', 'h', '0'};
         return address(AF_INET, 24).attribute(IFA_LOCAL, kLocal).attribute(IFA_LABEL, label).bytes();
     },
     std::nullopt, true},
    {"attribute_longer_than_the_message",
     [] { return address(AF_INET, 24).attribute(IFA_LOCAL, kLocal).attributeHeader(64, IFA_LABEL).bytes(); },
     std::nullopt, true},
    {"short_family_header",
     [] {
         // Four bytes where the ifaddrmsg header needs eight, so the message ends before the
         // interface index.
         const std::uint8_t family[4] = {AF_INET, 24, 0, 0};
         return MessageBuilder(RTM_NEWADDR).raw(family, sizeof family).bytes();
     },
     std::nullopt, true},
    {"other_family_skipped",
     [] { return address(AF_PACKET, 0).attribute(IFA_ADDRESS, kLocal).bytes(); }, std::nullopt, false},
    {"other_message_type",
     [] {
         // The family and the address are valid here, so the message type alone is the reason for
         // passing it over.
         ifaddrmsg info{};
         info.ifa_family = AF_INET;
         return MessageBuilder(RTM_NEWLINK).family(info).attribute(IFA_LOCAL, kLocal).bytes();
     },
     std::nullopt, false},
    {"nlmsg_len_past_the_buffer",
     [] { return address(AF_INET, 24).attribute(IFA_LOCAL, kLocal).claimLength(900).bytes(); }, std::nullopt, false},
};

// The row names become part of the test names, so they must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Crafted, AddressParserTest, ::testing::ValuesIn(kAddressCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace platform::rtnl
