// ARP for IPv4 over Ethernet (RFC 826): the request a scan sends, and any ARP frame read back into
// its fields.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace platform::packet {

using EthernetAddress = std::array<std::uint8_t, 6>;

inline constexpr std::size_t kArpFrameSize = 42;  // Ethernet header and ARP packet, before padding
inline constexpr std::uint16_t kArpRequest = 1;
inline constexpr std::uint16_t kArpReply = 2;

struct ArpFrame {
    EthernetAddress destination{};  // the Ethernet header's
    EthernetAddress source{};
    std::uint16_t op = 0;           // any value: 1 request, 2 reply, 3 and 4 RARP, 8 and 9 InARP ...
    EthernetAddress senderMac{};
    std::uint32_t senderIp = 0;     // host order, as the addresses throughout
    EthernetAddress targetMac{};
    std::uint32_t targetIp = 0;
};

// A broadcast request for targetIp from senderMac and senderIp (0 for a probe that claims no
// address, as RFC 5227's do).
[[nodiscard]] std::array<std::uint8_t, kArpFrameSize> arpRequest(const EthernetAddress& senderMac,
                                                                 std::uint32_t senderIp, std::uint32_t targetIp);

// The fields of an Ethernet frame of type ARP for Ethernet and IPv4 (hardware type 1, protocol
// 0x0800, address lengths 6 and 4), of any operation; nullopt for anything else or a frame too short
// to hold one. Padding after the packet is ignored.
[[nodiscard]] std::optional<ArpFrame> parseArp(std::span<const std::uint8_t> frame);

}  // namespace platform::packet
