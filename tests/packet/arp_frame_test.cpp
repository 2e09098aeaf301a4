// The ARP request's bytes as a capture shows them, and every field of a frame read back, with each
// refused header checked in an exact-size buffer so that the sanitizer sees any read past it.
#include "platform/packet/arp_frame.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace platform::packet;

namespace {

const EthernetAddress kOurs{0x02, 0x00, 0x00, 0x0a, 0x00, 0x01};

// A reply from 10.9.0.7 (02:00:00:0a:00:07) to 10.9.0.1, padded to Ethernet's 60 bytes.
std::vector<std::uint8_t> reply()
{
    // The Ethernet header takes 14 bytes and the fixed ARP fields 8 more; the sender's MAC and IP
    // start at 22 and the target's at 32, 42 bytes in all. The tests below patch and cut the frame
    // by these offsets.
    std::vector<std::uint8_t> frame = {
        0x02, 0x00, 0x00, 0x0a, 0x00, 0x01,  0x02, 0x00, 0x00, 0x0a, 0x00, 0x07,  0x08, 0x06,
        0x00, 0x01, 0x08, 0x00, 0x06, 0x04, 0x00, 0x02,
        0x02, 0x00, 0x00, 0x0a, 0x00, 0x07,  10, 9, 0, 7,
        0x02, 0x00, 0x00, 0x0a, 0x00, 0x01,  10, 9, 0, 1,
    };
    frame.resize(60, 0);
    return frame;
}

}  // namespace

TEST(ArpFrame, RequestIsABroadcastAskingForTheTarget)
{
    const std::vector<std::uint8_t> expected = {
        0xff, 0xff, 0xff, 0xff, 0xff, 0xff,  0x02, 0x00, 0x00, 0x0a, 0x00, 0x01,  0x08, 0x06,
        0x00, 0x01, 0x08, 0x00, 0x06, 0x04, 0x00, 0x01,
        0x02, 0x00, 0x00, 0x0a, 0x00, 0x01,  10, 9, 0, 1,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  10, 9, 3, 200,
    };
    const auto frame = arpRequest(kOurs, 0x0a090001, 0x0a0903c8);
    // Comparing whole vectors checks the length too: a request is 42 bytes, unpadded.
    EXPECT_EQ(std::vector<std::uint8_t>(frame.begin(), frame.end()), expected);
}

TEST(ArpFrame, ReadsEveryFieldOfAPaddedReply)
{
    const std::vector<std::uint8_t> bytes = reply();
    const std::optional<ArpFrame> arp = parseArp(bytes);
    ASSERT_TRUE(arp);
    EXPECT_EQ(arp->destination, kOurs);
    EXPECT_EQ(arp->source, (EthernetAddress{0x02, 0x00, 0x00, 0x0a, 0x00, 0x07}));
    EXPECT_EQ(arp->op, kArpReply);
    EXPECT_EQ(arp->senderMac, arp->source);
    EXPECT_EQ(arp->senderIp, 0x0a090007U);
    EXPECT_EQ(arp->targetMac, kOurs);
    EXPECT_EQ(arp->targetIp, 0x0a090001U);
}

TEST(ArpFrame, ReadsItsOwnRequestBack)
{
    // A sender IP of 0 is ARP's probe form, used before a host claims an address, so it must be
    // read back as 0 and not refused.
    const auto frame = arpRequest(kOurs, 0, 0xc0a80101);
    const std::optional<ArpFrame> arp = parseArp(frame);
    ASSERT_TRUE(arp);
    EXPECT_EQ(arp->op, kArpRequest);
    EXPECT_EQ(arp->senderMac, kOurs);
    EXPECT_EQ(arp->senderIp, 0U);
    EXPECT_EQ(arp->targetMac, EthernetAddress{});
    EXPECT_EQ(arp->targetIp, 0xc0a80101U);
}

TEST(ArpFrame, RefusesWhatIsNotEthernetIpv4Arp)
{
    struct Damage {
        const char* what;
        std::size_t at;
        std::uint8_t value;
    };
    // Each entry spoils one byte of a good reply: offset 13 turns type 0x0806 into 0x0800, 15 and
    // 16 change the hardware and protocol types, 18 and 19 the two address lengths.
    const Damage damages[] = {
        {"IPv4 frame", 13, 0x00}, {"token ring hardware", 15, 6}, {"IPv6 protocol", 16, 0x86},
        {"8-byte hardware address", 18, 8}, {"16-byte protocol address", 19, 16},
    };
    for (const Damage& damage : damages) {
        std::vector<std::uint8_t> bytes = reply();
        bytes[damage.at] = damage.value;
        EXPECT_FALSE(parseArp(bytes)) << damage.what;
    }
    // An empty buffer, an Ethernet header alone, and one byte short of a whole ARP frame.
    for (std::size_t length : {0, 14, 41}) {
        const std::vector<std::uint8_t> whole = reply();
        const std::vector<std::uint8_t> bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
        EXPECT_FALSE(parseArp(bytes)) << length << " bytes";
    }
    const std::vector<std::uint8_t> whole = reply();
    // The padding is not required: exactly 42 bytes still parse.
    EXPECT_TRUE(parseArp(std::vector<std::uint8_t>(whole.begin(), whole.begin() + 42)));
}

TEST(ArpFrame, KeepsAnyOperation)
{
    // 0xffff is the one value here with a nonzero high byte, so it alone shows that byte 20 is
    // read as well as byte 21.
    for (std::uint16_t op : {0, 3, 4, 8, 9, 0xffff}) {
        std::vector<std::uint8_t> bytes = reply();
        bytes[20] = static_cast<std::uint8_t>(op >> 8);
        bytes[21] = static_cast<std::uint8_t>(op);
        const std::optional<ArpFrame> arp = parseArp(bytes);
        ASSERT_TRUE(arp) << op;
        EXPECT_EQ(arp->op, op);
    }
}
