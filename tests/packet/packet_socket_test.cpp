// A packet socket on a veth pair in a namespace of the test's own: what the filter takes arrives,
// with its interface and type; nothing else does, nor anything before attach, nor our own frames.
#include "platform/packet/arp_frame.h"
#include "platform/packet/packet_socket.h"
#include "tests/support/net/test_namespace.h"

#include <gtest/gtest.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

using namespace platform::packet;

namespace {

struct Received {
    std::vector<std::vector<std::uint8_t>> frames;
    std::vector<int> ifindexes;
    std::vector<std::uint8_t> types;
};

// What socket receives within wait.
Received receiveFor(PacketSocket& socket, std::chrono::milliseconds wait)
{
    Received got;
    const auto end = std::chrono::steady_clock::now() + wait;
    for (auto now = std::chrono::steady_clock::now(); now < end; now = std::chrono::steady_clock::now()) {
        pollfd ready{socket.fd(), POLLIN, 0};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - now);
        if (::poll(&ready, 1, static_cast<int>(left.count()) + 1) <= 0)
            continue;
        std::size_t handled = 0;
        EXPECT_FALSE(socket.receive(
            [&](const Frame& frame) {
                got.frames.emplace_back(frame.bytes.begin(), frame.bytes.end());
                EXPECT_EQ(frame.length, frame.bytes.size());
                got.ifindexes.push_back(frame.ifindex);
                got.types.push_back(frame.type);
            },
            handled));
    }
    return got;
}

class PacketSocketTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { qntest::requireNamespaces(); }

    qntest::TestNamespace ns{"packet"};

    PacketSocketTest()
    {
        ns.ipBatch({"link set lo up", "link add pa0 type veth peer name pb0", "link set pa0 addrgenmode none",
                    "link set pb0 addrgenmode none", "link set pa0 up", "link set pb0 up"});
        // Until the kernel's link watch has run (up to a second later, more under load) the links
        // have no queue and drop what is sent.
        for (int tries = 0; tries < 100 && !(up("pa0") && up("pb0")); ++tries)
            ::usleep(50000);
    }

    bool up(const std::string& link) const
    {
        return ns.ip("-j link show " + link).output.find("\"operstate\":\"UP\"") != std::string::npos;
    }
};

}  // namespace

TEST_F(PacketSocketTest, DeliversWhatTheFilterTakesFromTheBoundLinkOnly)
{
    qntest::InNamespace inside(ns);
    const int a = static_cast<int>(if_nametoindex("pa0"));
    const int b = static_cast<int>(if_nametoindex("pb0"));
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    PacketSocket sender, receiver, unattached, everywhere;
    for (PacketSocket* socket : {&sender, &receiver, &unattached, &everywhere})
        ASSERT_FALSE(socket->open());
    ASSERT_FALSE(sender.attach(a, arpFilter()));
    ASSERT_FALSE(receiver.attach(b, arpFilter()));
    // Every link, our own frames too, but neighbour discovery alone: the ARP frames are not for it.
    ASSERT_FALSE(everywhere.attach(0, neighbourDiscoveryFilter(), PacketSocket::Outgoing::Receive));

    const auto request = arpRequest({0x02, 0, 0, 0, 0, 0x0a}, 0x0a010101, 0x0a010102);
    std::vector<std::uint8_t> ipv4(request.begin(), request.end());
    ipv4[13] = 0x00;  // the same bytes as an IPv4 frame
    ASSERT_FALSE(sender.send(ipv4));
    ASSERT_FALSE(sender.send(request));

    const Received got = receiveFor(receiver, std::chrono::milliseconds(300));
    ASSERT_EQ(got.frames.size(), 1U);
    EXPECT_EQ(got.frames[0], std::vector<std::uint8_t>(request.begin(), request.end()));
    EXPECT_EQ(got.ifindexes[0], b);
    EXPECT_EQ(got.types[0], PACKET_BROADCAST);
    EXPECT_TRUE(receiveFor(sender, std::chrono::milliseconds(50)).frames.empty()) << "our own frame came back";
    EXPECT_TRUE(receiveFor(unattached, std::chrono::milliseconds(50)).frames.empty());
    EXPECT_TRUE(receiveFor(everywhere, std::chrono::milliseconds(50)).frames.empty());

    std::optional<PacketError> refused = everywhere.send(request);
    ASSERT_TRUE(refused);
    EXPECT_EQ(describe(*refused), "cannot send a frame: Destination address required");
}

TEST_F(PacketSocketTest, HandsOverAtMostABatchACall)
{
    qntest::InNamespace inside(ns);
    PacketSocket sender, receiver;
    ASSERT_FALSE(sender.open());
    ASSERT_FALSE(receiver.open());
    ASSERT_FALSE(sender.attach(static_cast<int>(if_nametoindex("pa0")), arpFilter()));
    ASSERT_FALSE(receiver.attach(static_cast<int>(if_nametoindex("pb0")), arpFilter()));
    const std::size_t sent = PacketSocket::kBatch + 10;
    for (std::size_t i = 0; i < sent; ++i)
        ASSERT_FALSE(sender.send(arpRequest({0x02, 0, 0, 0, 0, 0x0a}, 0, static_cast<std::uint32_t>(i))));
    // veth delivers on a softirq of the sender's: give the last ones time to land.
    pollfd ready{receiver.fd(), POLLIN, 0};
    ASSERT_EQ(::poll(&ready, 1, 1000), 1);
    ::usleep(100000);
    std::vector<std::uint32_t> targets;
    const FrameHandler take = [&](const Frame& frame) { targets.push_back(parseArp(frame.bytes)->targetIp); };
    std::size_t handled = 0;
    ASSERT_FALSE(receiver.receive(take, handled));
    EXPECT_EQ(handled, PacketSocket::kBatch);
    ASSERT_FALSE(receiver.receive(take, handled));
    EXPECT_EQ(handled, 10U);
    ASSERT_EQ(targets.size(), sent);
    for (std::size_t i = 0; i < sent; ++i)
        EXPECT_EQ(targets[i], i);
}
