// The programs read the frame from its Ethernet header: a packet socket of type SOCK_RAW sees it
// whole, with any VLAN tag already taken out into the packet's metadata.
#include "platform/packet/packet_filter.h"

#include <cstdint>

namespace platform::packet {
namespace {

constexpr std::uint32_t kEtherTypeOffset = 12;
constexpr std::uint32_t kArpType = 0x0806;
constexpr std::uint32_t kIpv6Type = 0x86dd;
constexpr std::uint32_t kNextHeaderOffset = 14 + 6;
constexpr std::uint32_t kIcmpv6 = 58;
constexpr std::uint32_t kIcmpTypeOffset = 14 + 40;
constexpr std::uint32_t kFirstNdType = 133;
constexpr std::uint32_t kLastNdType = 137;
// The whole frame, however long: a ring's slot, not the filter, bounds what is kept.
constexpr std::uint32_t kWhole = 0x40000;

sock_filter statement(std::uint16_t code, std::uint32_t k)
{
    return BPF_STMT(code, k);
}

sock_filter jump(std::uint16_t code, std::uint32_t k, std::uint8_t ifTrue, std::uint8_t ifFalse)
{
    return BPF_JUMP(code, k, ifTrue, ifFalse);
}

// The neighbour discovery test after a frame was found to be IPv6, ending in accept (drop) when
// the accept (drop) statement lies that many statements beyond the test's last one.
void appendNeighbourDiscovery(Filter& program, std::uint8_t accept, std::uint8_t drop)
{
    program.push_back(statement(BPF_LD | BPF_B | BPF_ABS, kNextHeaderOffset));
    program.push_back(jump(BPF_JMP | BPF_JEQ | BPF_K, kIcmpv6, 0, static_cast<std::uint8_t>(drop + 3)));
    program.push_back(statement(BPF_LD | BPF_B | BPF_ABS, kIcmpTypeOffset));
    program.push_back(jump(BPF_JMP | BPF_JGE | BPF_K, kFirstNdType, 0, static_cast<std::uint8_t>(drop + 1)));
    program.push_back(jump(BPF_JMP | BPF_JGT | BPF_K, kLastNdType, drop, accept));
}

}  // namespace

Filter arpFilter()
{
    return {
        statement(BPF_LD | BPF_H | BPF_ABS, kEtherTypeOffset),
        jump(BPF_JMP | BPF_JEQ | BPF_K, kArpType, 0, 1),
        statement(BPF_RET | BPF_K, kWhole),
        statement(BPF_RET | BPF_K, 0),
    };
}

Filter neighbourDiscoveryFilter()
{
    Filter program{
        statement(BPF_LD | BPF_H | BPF_ABS, kEtherTypeOffset),
        jump(BPF_JMP | BPF_JEQ | BPF_K, kIpv6Type, 0, 6),
    };
    appendNeighbourDiscovery(program, 0, 1);
    program.push_back(statement(BPF_RET | BPF_K, kWhole));
    program.push_back(statement(BPF_RET | BPF_K, 0));
    return program;
}

Filter arpOrNeighbourDiscoveryFilter()
{
    Filter program{
        statement(BPF_LD | BPF_H | BPF_ABS, kEtherTypeOffset),
        jump(BPF_JMP | BPF_JEQ | BPF_K, kArpType, 6, 0),
        jump(BPF_JMP | BPF_JEQ | BPF_K, kIpv6Type, 0, 6),
    };
    appendNeighbourDiscovery(program, 0, 1);
    program.push_back(statement(BPF_RET | BPF_K, kWhole));
    program.push_back(statement(BPF_RET | BPF_K, 0));
    return program;
}

Filter untagged(const Filter& program)
{
    // Past the whole program, to a drop of its own; jumps are relative and cannot reach farther.
    const std::size_t skip = program.size();
    if (skip > 255)
        return program;
    Filter guarded{
        statement(BPF_LD | BPF_B | BPF_ABS, static_cast<std::uint32_t>(SKF_AD_OFF + SKF_AD_VLAN_TAG_PRESENT)),
        jump(BPF_JMP | BPF_JEQ | BPF_K, 0, 0, static_cast<std::uint8_t>(skip)),
    };
    guarded.insert(guarded.end(), program.begin(), program.end());
    guarded.push_back(statement(BPF_RET | BPF_K, 0));
    return guarded;
}

}  // namespace platform::packet
