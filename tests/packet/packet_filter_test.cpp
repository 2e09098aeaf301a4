// The filters run on crafted frames in libpcap's interpreter of classic BPF, which reads them as
// the kernel does (a load past the end drops the frame).
#include "platform/packet/packet_filter.h"

#include <gtest/gtest.h>
#include <pcap/bpf.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace platform::packet;

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes ethernet(std::uint16_t type, Bytes payload)
{
    // Twelve bytes of filler addresses put the type at offsets 12 and 13, high byte first, and the
    // payload at 14. Nothing pads the frame, so short cases stay short.
    Bytes frame(12, 0x02);
    frame.push_back(static_cast<std::uint8_t>(type >> 8));
    frame.push_back(static_cast<std::uint8_t>(type));
    frame.insert(frame.end(), payload.begin(), payload.end());
    return frame;
}

// An IPv6 packet of nextHeader whose payload starts with firstByte.
Bytes ipv6(std::uint8_t nextHeader, std::uint8_t firstByte, std::size_t payload = 24)
{
    // The fixed header is 40 bytes, so in the finished frame nextHeader sits at 14 + 6 = 20 and
    // firstByte at 14 + 40 = 54.
    Bytes packet(40 + payload, 0);
    packet[0] = 0x60;
    packet[6] = nextHeader;
    packet[7] = 255;
    // With no payload the packet ends at index 39, and this write would be out of bounds.
    if (payload > 0)
        packet[40] = firstByte;
    return ethernet(0x86dd, packet);
}

Bytes arp(std::uint16_t op)
{
    Bytes packet(28, 0);
    packet[1] = 1;
    packet[2] = 0x08;
    packet[4] = 6;
    packet[5] = 4;
    packet[7] = static_cast<std::uint8_t>(op);
    return ethernet(0x0806, packet);
}

bool takes(const Filter& filter, const Bytes& frame)
{
    const auto* program = reinterpret_cast<const bpf_insn*>(filter.data());
    // The interpreter returns how many bytes to keep, and 0 means the frame is dropped.
    return bpf_filter(program, frame.data(), static_cast<unsigned>(frame.size()), static_cast<unsigned>(frame.size())) != 0;
}

struct Case {
    std::string what;
    Bytes frame;
    bool arp;
    bool nd;
};

}  // namespace

TEST(PacketFilter, TakesArpAndNeighbourDiscoveryAndNothingElse)
{
    // Types 132 and 138 sit just outside the accepted 133 to 137. The UDP and hop-by-hop cases
    // also carry 135 at offset 54, so refusing them takes a check of the next header. The cut
    // ICMPv6 frame is 54 bytes long, so a load of its type runs past the end.
    const std::vector<Case> cases = {
        {"ARP request", arp(1), true, false},
        {"ARP reply", arp(2), true, false},
        {"RARP request", arp(3), true, false},
        {"InARP reply", arp(9), true, false},
        {"ARP type, header alone", ethernet(0x0806, {}), true, false},
        {"IPv4 ICMP", ethernet(0x0800, Bytes(28, 0)), false, false},
        {"VLAN tag left in", ethernet(0x8100, Bytes(46, 0)), false, false},
        {"router solicitation", ipv6(58, 133), false, true},
        {"router advertisement", ipv6(58, 134), false, true},
        {"neighbour solicitation", ipv6(58, 135), false, true},
        {"neighbour advertisement", ipv6(58, 136), false, true},
        {"redirect", ipv6(58, 137), false, true},
        {"echo request", ipv6(58, 128), false, false},
        {"multicast listener done", ipv6(58, 132), false, false},
        {"ICMPv6 type 138", ipv6(58, 138), false, false},
        {"UDP whose first byte is 135", ipv6(17, 135), false, false},
        {"hop-by-hop header first", ipv6(0, 135), false, false},
        {"ICMPv6 cut before its type", ipv6(58, 135, 0), false, false},
        {"frame shorter than a header", Bytes(10, 0), false, false},
    };
    for (const auto& [name, filter] : {std::pair{"arp", arpFilter()}, std::pair{"nd", neighbourDiscoveryFilter()},
                                       std::pair{"either", arpOrNeighbourDiscoveryFilter()}}) {
        // bpf_filter does not check the program it runs, so a malformed one must end the test
        // here.
        ASSERT_TRUE(bpf_validate(reinterpret_cast<const bpf_insn*>(filter.data()), static_cast<int>(filter.size())))
            << name;
        for (const Case& c : cases) {
            // name is a char pointer, so std::string is needed to compare text and not addresses.
            // The combined filter must take whatever either single one takes.
            const bool expected = std::string(name) == "arp" ? c.arp : std::string(name) == "nd" ? c.nd : c.arp || c.nd;
            EXPECT_EQ(takes(filter, c.frame), expected) << name << ": " << c.what;
        }
    }
}
