// The scan's ICMPv6 messages: what it sends, byte for byte, and what it takes from crafted
// replies, each in a buffer of its exact size so that the sanitizer sees any read past it.
#include "cli/quistral/icmpv6_packets.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

using platform::rtnl::IpAddress;
using platform::rtnl::MacAddress;
using Bytes = std::vector<std::uint8_t>;

// The text must be a valid address, since the parse result is dereferenced unchecked.
IpAddress ip(const char* text)
{
    return *IpAddress::parse(text);
}

Bytes bytesOf(const IpAddress& address)
{
    return {address.bytes.begin(), address.bytes.end()};
}

// Lets a message be written field by field. In braces {0, 0} is two zero bytes, whereas Bytes(20,
// 0xab) in parentheses is twenty copies of one byte.
Bytes join(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

const Bytes kMac{0x02, 0x1a, 0x0b, 0xff, 0x00, 0x7e};
const Bytes kTarget = bytesOf(ip("2001:db8::12:3456"));
// A neighbour advertisement's header: type 136, code 0, checksum, flags (solicited, override).
const Bytes kAdvertisementHeader{136, 0, 0x12, 0x34, 0x60, 0, 0, 0};
// The length byte counts units of 8 bytes including type and length: 2 + 6 = 8 gives 1. This must
// stay below kMac, as constants of a file are initialised in order.
const Bytes kTargetOption = join({{2, 1}, kMac});

// The last three bytes follow ff02::1:ff. For ccdd:eeff these are dd, ee and ff, so cc is dropped.
TEST(Icmpv6PacketsTest, SolicitedNodeGroupTakesTheLow24Bits)
{
    EXPECT_EQ(quistral::solicitedNodeGroup(ip("2001:db8::12:3456")).text(), "ff02::1:ff12:3456");
    EXPECT_EQ(quistral::solicitedNodeGroup(ip("fe80::aabb:ccdd:eeff")).text(), "ff02::1:ffdd:eeff");
}

// The two bytes of each number differ, so a swapped byte order would show. The checksum is
// expected as zero.
TEST(Icmpv6PacketsTest, EchoRequestCarriesIdentifierAndSequence)
{
    EXPECT_EQ(quistral::echoRequest(0x1234, 0x0102), (Bytes{128, 0, 0, 0, 0x12, 0x34, 0x01, 0x02}));
}

TEST(Icmpv6PacketsTest, SolicitationCarriesTargetAndSourceOption)
{
    // Eight header bytes, 16 of target and 8 of option make 32; without a link address the option
    // is left out altogether and 24 remain.
    EXPECT_EQ(quistral::neighbourSolicitation(ip("2001:db8::12:3456"), MacAddress(kMac)),
              join({{135, 0, 0, 0, 0, 0, 0, 0}, kTarget, {1, 1}, kMac}));
    EXPECT_EQ(quistral::neighbourSolicitation(ip("2001:db8::12:3456"), MacAddress()),
              join({{135, 0, 0, 0, 0, 0, 0, 0}, kTarget}));
    // A 20-byte link address fills three units of 8 bytes, the rest zero.
    const Bytes longMac(20, 0xab);
    // 2 + 20 = 22 bytes round up to 24, so the length is 3 and two zero bytes follow.
    EXPECT_EQ(quistral::neighbourSolicitation(ip("2001:db8::12:3456"), MacAddress(longMac)),
              join({{135, 0, 0, 0, 0, 0, 0, 0}, kTarget, {1, 3}, longMac, {0, 0}}));
}

struct AnswerCase {
    std::string name;
    Bytes message;
    int hopLimit;
    // With nullopt a reply is taken whatever identifier it carries.
    std::optional<std::uint16_t> identifier;
    // Bytes in a hardware address on the link; an advertisement whose option holds fewer is
    // refused.
    std::size_t linkLength;
    std::optional<std::string> address;  // nullopt: no answer
    // Empty for an echo reply; the test derives the expected advertisement flag from this.
    std::string mac;                     // of an advertisement
};

class Icmpv6AnswerTest : public testing::TestWithParam<AnswerCase> {};

TEST_P(Icmpv6AnswerTest, ReadsRepliesAndAdvertisements)
{
    const AnswerCase& c = GetParam();
    // The sender passed in is fe80::1. An echo reply answers for that sender, while an
    // advertisement answers for the target inside its message, here 2001:db8::12:3456.
    const std::optional<quistral::Icmpv6Answer> answer =
        quistral::readIcmpv6Answer(c.message, ip("fe80::1"), c.hopLimit, c.identifier, c.linkLength);
    ASSERT_EQ(answer.has_value(), c.address.has_value());
    // A refusal is fully checked by now, and there is no answer to dereference.
    if (!answer)
        return;
    EXPECT_EQ(answer->address.text(), *c.address);
    EXPECT_EQ(answer->advertisement, !c.mac.empty());
    EXPECT_EQ(answer->mac.colonText(), c.mac);
}

// The identifier 0x1234 sits in bytes 4 and 5, so asking for 0x1235 must refuse this reply.
const Bytes kReply{129, 0, 0x55, 0x66, 0x12, 0x34, 0, 1};

// Most refusals change one thing in an accepted message. Each router lowers the hop limit, so only
// 255 proves a sender on the link, and 254 is refused. Options start at byte 24: one of type 14
// and length 1 moves the walk on to byte 32, where the link address option is found. An option {2,
// 2} claims 16 bytes where only 8 are left. For a 20-byte link, length 3 gives 24 bytes, of which
// 22 are used and the two of padding must not reach the address.
INSTANTIATE_TEST_SUITE_P(
    Messages, Icmpv6AnswerTest,
    testing::Values(
        AnswerCase{"ReplyOfOurs", kReply, 64, 0x1234, 6, "fe80::1", ""},
        AnswerCase{"ReplyOfAnother", kReply, 64, 0x1235, 6, std::nullopt, ""},
        AnswerCase{"ReplyMatchedByTheKernel", kReply, 64, std::nullopt, 0, "fe80::1", ""},
        AnswerCase{"ReplyShort", Bytes(kReply.begin(), kReply.end() - 1), 64, std::nullopt, 6, std::nullopt, ""},
        AnswerCase{"ReplyWithACode", {129, 1, 0, 0, 0x12, 0x34, 0, 1}, 64, 0x1234, 6, std::nullopt, ""},
        AnswerCase{"EchoRequest", {128, 0, 0, 0, 0x12, 0x34, 0, 1}, 64, 0x1234, 6, std::nullopt, ""},
        AnswerCase{"Advertisement", join({kAdvertisementHeader, kTarget, kTargetOption}), 255, 0x1234, 6,
                   "2001:db8::12:3456", "02:1a:0b:ff:00:7e"},
        AnswerCase{"AdvertisementAfterAnotherOption",
                   join({kAdvertisementHeader, kTarget, {14, 1, 0, 0, 0, 0, 0, 0}, kTargetOption}), 255, 0x1234, 6,
                   "2001:db8::12:3456", "02:1a:0b:ff:00:7e"},
        // Routed from elsewhere: not from the link.
        AnswerCase{"AdvertisementNotFromTheLink", join({kAdvertisementHeader, kTarget, kTargetOption}), 254, 0x1234,
                   6, std::nullopt, ""},
        AnswerCase{"AdvertisementWithoutOption", join({kAdvertisementHeader, kTarget}), 255, 0x1234, 6, std::nullopt,
                   ""},
        AnswerCase{"AdvertisementShort", join({kAdvertisementHeader, Bytes(kTarget.begin(), kTarget.end() - 1)}), 255,
                   0x1234, 6, std::nullopt, ""},
        // An option of length 0 would never end the walk.
        AnswerCase{"AdvertisementWithAnEmptyOption",
                   join({kAdvertisementHeader, kTarget, {14, 0, 0, 0, 0, 0, 0, 0}, kTargetOption}), 255, 0x1234, 6,
                   std::nullopt, ""},
        AnswerCase{"AdvertisementOptionPastTheEnd", join({kAdvertisementHeader, kTarget, {2, 2}, kMac}), 255, 0x1234,
                   6, std::nullopt, ""},
        AnswerCase{"AdvertisementOfAGroup",
                   join({kAdvertisementHeader, bytesOf(ip("ff02::1")), kTargetOption}), 255, 0x1234, 6, std::nullopt,
                   ""},
        // The option too short for the link's addresses.
        AnswerCase{"AdvertisementShortOfTheLink", join({kAdvertisementHeader, kTarget, kTargetOption}), 255, 0x1234,
                   20, std::nullopt, ""},
        AnswerCase{"AdvertisementOfALongLink",
                   join({kAdvertisementHeader, kTarget, {2, 3}, Bytes(20, 0xab), {0, 0}}), 255, 0x1234, 20,
                   "2001:db8::12:3456", "ab:ab:ab:ab:ab:ab:ab:ab:ab:ab:ab:ab:ab:ab:ab:ab:ab:ab:ab:ab"}),
    [](const testing::TestParamInfo<AnswerCase>& info) { return info.param.name; });

}  // namespace
