// Requests as values and their encoding: the headers the kernel's strict checking accepts.
#include "platform/rtnl/netlink_message.h"
#include "platform/rtnl/request.h"

#include <gtest/gtest.h>
#include <linux/fib_rules.h>
#include <linux/if_addr.h>
#include <linux/if_link.h>
#include <linux/neighbour.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>

#include <array>
#include <cstring>
#include <vector>

namespace platform::rtnl {
namespace {

using ByteVector = std::vector<std::uint8_t>;

// Encodes Request values with encodeRequest and takes the bytes apart again with
// readMessageHeader, splitMessage and AttributeReader, so nothing is sent to a kernel. A test
// builds a request, passes it to encode with the kernel struct its message type carries, and
// compares the parts with a struct it fills itself. The family headers are compared as raw bytes,
// which makes stray values in reserved fields count as failures. The last test calls encodeRequest
// directly, for requests and buffers it must refuse.
struct Encoded {
    nlmsghdr header;
    ByteVector family;  // the family header's bytes
    // Type and payload in the order the reader gives them; comparing whole lists therefore also
    // checks the number and order of attributes.
    std::vector<std::pair<std::uint16_t, ByteVector>> attributes;
};

// FamilyHeader has to match the request's message type, as its size decides where the attributes
// begin. The checks are EXPECT because a gtest ASSERT needs a function returning void; a failed
// step returns what has been filled so far, the rest being zero or empty.
template <typename FamilyHeader>
Encoded encode(const Request& request, std::uint32_t sequence)
{
    // A plain byte array need only be aligned to 1, while the message starts with a nlmsghdr.
    alignas(nlmsghdr) std::array<std::uint8_t, kMaxRequestSize> buffer;
    // A reserved byte the encoder skipped would read 0xcc against an expected 0, which a zeroed
    // buffer would hide.
    buffer.fill(0xcc);  // what encodeRequest leaves unset shows
    const auto length = encodeRequest(request, sequence, buffer);
    EXPECT_TRUE(length.has_value());
    Encoded encoded{};
    if (!length)
        return encoded;
    // Only the encoded length is viewed, so the 0xcc filling behind the message is not taken for
    // attributes.
    const Bytes message(buffer.data(), *length);
    const auto header = readMessageHeader(message);
    EXPECT_TRUE(header.has_value());
    if (!header)
        return encoded;
    EXPECT_EQ(header->nlmsg_len, *length);
    encoded.header = *header;
    // With ndmsg, for example, the family header is bytes 16 to 27 and the attributes start at 28.
    const auto body = splitMessage(message, *header, sizeof(FamilyHeader));
    EXPECT_TRUE(body.has_value());
    if (!body)
        return encoded;
    // Copied, since the buffer is local and gone once this returns.
    encoded.family.assign(body->family.begin(), body->family.end());
    AttributeReader reader(body->attributes);
    Attribute attribute;
    while (reader.next(attribute))
        encoded.attributes.emplace_back(attribute.type, ByteVector(attribute.payload.begin(), attribute.payload.end()));
    // The loop ends when next gives no further attribute; this tells a proper end from a broken
    // attribute.
    EXPECT_FALSE(reader.malformed().has_value());
    return encoded;
}

// Takes the object's bytes, reserved fields included. The kernel structs used here have no padding
// between their fields, so a header initialised with {} has no undefined bytes to compare.
template <typename FamilyHeader>
ByteVector bytesOf(const FamilyHeader& header)
{
    ByteVector bytes(sizeof header);
    std::memcpy(bytes.data(), &header, sizeof header);
    return bytes;
}

// Netlink integers are in host byte order, so the value is copied without a swap: 8 becomes 08 00
// 00 00 on a little-endian machine.
ByteVector u32(std::uint32_t value)
{
    ByteVector bytes(4);
    std::memcpy(bytes.data(), &value, 4);
    return bytes;
}

// A text that does not parse fails the test by name and yields an empty address, so the caller
// goes on without reading an empty optional.
IpAddress address(const char* text)
{
    const auto parsed = IpAddress::parse(text);
    EXPECT_TRUE(parsed.has_value()) << text;
    return parsed.value_or(IpAddress{});
}

TEST(RequestTest, NeighbourDumpOfEachFamily)
{
    for (const std::uint8_t family : {AF_UNSPEC, AF_INET, AF_INET6}) {
        const Request request = Request::neighbours(family);
        EXPECT_TRUE(request.isDump());
        EXPECT_EQ(request.replyType(), RTM_NEWNEIGH);
        const Encoded encoded = encode<ndmsg>(request, 41);
        EXPECT_EQ(encoded.header.nlmsg_type, RTM_GETNEIGH);
        // Equality, not a bit test: NLM_F_REQUEST is 0x1 and NLM_F_DUMP 0x300, so the flags must
        // be 0x301 with nothing added, such as NLM_F_ACK.
        EXPECT_EQ(encoded.header.nlmsg_flags, NLM_F_REQUEST | NLM_F_DUMP);
        EXPECT_EQ(encoded.header.nlmsg_seq, 41u);
        // The encoder has to write this zero itself, or the buffer's 0xcc would show.
        EXPECT_EQ(encoded.header.nlmsg_pid, 0u);
        ndmsg expected{};
        expected.ndm_family = family;
        // Under strict checking the kernel refuses a neighbour dump whose padding, interface index
        // or state is set in this header.
        EXPECT_EQ(encoded.family, bytesOf(expected)) << "every other field is zero";
        EXPECT_TRUE(encoded.attributes.empty());
    }
}

// Unlike the other dumps encoded here, this one carries an attribute.
TEST(RequestTest, LinkDumpSkipsStatistics)
{
    const Request request = Request::links();
    EXPECT_TRUE(request.isDump());
    EXPECT_EQ(request.replyType(), RTM_NEWLINK);
    const Encoded encoded = encode<ifinfomsg>(request, 9);
    EXPECT_EQ(encoded.header.nlmsg_type, RTM_GETLINK);
    EXPECT_EQ(encoded.header.nlmsg_flags, NLM_F_REQUEST | NLM_F_DUMP);
    EXPECT_EQ(encoded.family, bytesOf(ifinfomsg{}));
    using Attributes = decltype(encoded.attributes);
    // One attribute with a four-byte mask; its flag keeps the interface counters out of the
    // replies.
    EXPECT_EQ(encoded.attributes, (Attributes{{IFLA_EXT_MASK, u32(RTEXT_FILTER_SKIP_STATS)}}));
}

TEST(RequestTest, AddressDumpOfEachFamily)
{
    for (const std::uint8_t family : {AF_UNSPEC, AF_INET, AF_INET6}) {
        const Request request = Request::addresses(family);
        EXPECT_TRUE(request.isDump());
        EXPECT_EQ(request.replyType(), RTM_NEWADDR);
        // ifaddrmsg is 8 bytes, where ndmsg and rtmsg are 12, so the attributes would start at 24.
        const Encoded encoded = encode<ifaddrmsg>(request, 3);
        EXPECT_EQ(encoded.header.nlmsg_type, RTM_GETADDR);
        EXPECT_EQ(encoded.header.nlmsg_flags, NLM_F_REQUEST | NLM_F_DUMP);
        ifaddrmsg expected{};
        expected.ifa_family = family;
        EXPECT_EQ(encoded.family, bytesOf(expected));
        EXPECT_TRUE(encoded.attributes.empty());
    }
}

TEST(RequestTest, NeighbourGetOfBothFamilies)
{
    for (const char* text : {"10.0.0.7", "fe80::7"}) {
        const IpAddress ip = address(text);
        const Request request = Request::neighbour(ip, 12);
        EXPECT_FALSE(request.isDump());
        EXPECT_EQ(request.replyType(), RTM_NEWNEIGH);
        const Encoded encoded = encode<ndmsg>(request, 77);
        EXPECT_EQ(encoded.header.nlmsg_type, RTM_GETNEIGH);
        // Without NLM_F_DUMP the kernel looks up one entry, by the interface index and the address
        // below.
        EXPECT_EQ(encoded.header.nlmsg_flags, NLM_F_REQUEST) << text;
        ndmsg expected{};
        expected.ndm_family = ip.family;
        expected.ndm_ifindex = 12;
        EXPECT_EQ(encoded.family, bytesOf(expected)) << text;
        using Attributes = decltype(encoded.attributes);
        EXPECT_EQ(encoded.attributes, (Attributes{{NDA_DST, ByteVector(ip.view().begin(), ip.view().end())}})) << text;
    }
}

TEST(RequestTest, RouteGetOfBothFamilies)
{
    for (const char* text : {"10.0.0.7", "2001:db8::7"}) {
        const IpAddress ip = address(text);
        const Request request = Request::route(ip);
        EXPECT_FALSE(request.isDump());
        EXPECT_EQ(request.replyType(), RTM_NEWROUTE);
        const Encoded encoded = encode<rtmsg>(request, 5);
        EXPECT_EQ(encoded.header.nlmsg_type, RTM_GETROUTE);
        EXPECT_EQ(encoded.header.nlmsg_flags, NLM_F_REQUEST);
        rtmsg expected{};
        expected.rtm_family = ip.family;
        // The prefix covers the whole address, 4 * 8 = 32 or 16 * 8 = 128; strict checking refuses
        // a route get with RTA_DST and a shorter length.
        expected.rtm_dst_len = static_cast<unsigned char>(ip.size() * 8);
        EXPECT_EQ(encoded.family, bytesOf(expected)) << text;
        using Attributes = decltype(encoded.attributes);
        EXPECT_EQ(encoded.attributes, (Attributes{{RTA_DST, ByteVector(ip.view().begin(), ip.view().end())}})) << text;
    }
}

TEST(RequestTest, RuleDumpOfEachFamily)
{
    for (std::uint8_t family : {std::uint8_t{AF_UNSPEC}, std::uint8_t{AF_INET}, std::uint8_t{AF_INET6}}) {
        const Request request = Request::rules(family);
        EXPECT_TRUE(request.isDump());
        EXPECT_EQ(request.replyType(), RTM_NEWRULE);
        const Encoded encoded = encode<fib_rule_hdr>(request, 9);
        EXPECT_EQ(encoded.header.nlmsg_type, RTM_GETRULE);
        EXPECT_EQ(encoded.header.nlmsg_flags, NLM_F_REQUEST | NLM_F_DUMP);
        fib_rule_hdr expected{};
        expected.family = family;
        // Table and action stay zero too: a dump names nothing but the family.
        EXPECT_EQ(encoded.family, bytesOf(expected));
        EXPECT_TRUE(encoded.attributes.empty());
    }
}

TEST(RequestTest, RouteDumpOfEachFamily)
{
    for (std::uint8_t family : {std::uint8_t{AF_UNSPEC}, std::uint8_t{AF_INET}, std::uint8_t{AF_INET6}}) {
        const Request request = Request::routes(family);
        EXPECT_TRUE(request.isDump());
        EXPECT_EQ(request.replyType(), RTM_NEWROUTE);
        const Encoded encoded = encode<rtmsg>(request, 9);
        EXPECT_EQ(encoded.header.nlmsg_type, RTM_GETROUTE);
        EXPECT_EQ(encoded.header.nlmsg_flags, NLM_F_REQUEST | NLM_F_DUMP);
        rtmsg expected{};
        expected.rtm_family = family;
        EXPECT_EQ(encoded.family, bytesOf(expected));
        EXPECT_TRUE(encoded.attributes.empty());
    }
}

TEST(RequestTest, RefusesWhatTheKernelCannotTake)
{
    alignas(nlmsghdr) std::array<std::uint8_t, kMaxRequestSize> buffer{};
    const IpAddress v4 = address("10.0.0.7");
    // The family is a field of its own and can be changed after the request is made; here a
    // four-byte address would go out under AF_INET6.
    Request mismatched = Request::route(v4);
    mismatched.family = AF_INET6;
    // Making these requests succeeds; the refusal comes from encodeRequest.
    const Request refused[] = {
        Request::neighbour(v4, 0),          // the kernel needs the interface
        Request::neighbour(IpAddress{}, 3), // and the address
        Request::route(IpAddress{}),
        Request::neighbours(AF_PACKET),
        Request::addresses(AF_BRIDGE),
        Request::routes(AF_PACKET),
        Request::rules(AF_PACKET),
        Request::neighbourTables(AF_PACKET),
        mismatched,
    };
    for (const Request& request : refused)
        EXPECT_FALSE(encodeRequest(request, 1, buffer).has_value()) << static_cast<int>(request.kind);

    // The limit counts, not the need. A link dump takes 16 + 16 + 8 = 40 bytes and the IPv6
    // neighbour get above 16 + 12 + 20 = 48, so kMaxRequestSize is at least 48 and this buffer
    // would hold the dump.
    std::array<std::uint8_t, kMaxRequestSize - 1> small{};
    EXPECT_FALSE(encodeRequest(Request::links(), 1, small).has_value()) << "a buffer below kMaxRequestSize";
}

}  // namespace
}  // namespace platform::rtnl
