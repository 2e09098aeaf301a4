// Offsets are those of the frame as it goes on the wire: a 14-byte Ethernet header, then the
// 28-byte ARP packet.
#include "platform/packet/arp_frame.h"

#include <algorithm>

namespace platform::packet {
namespace {

constexpr std::size_t kArpOffset = 14;
constexpr std::uint16_t kArpEtherType = 0x0806;
constexpr std::uint16_t kEthernetHardware = 1;
constexpr std::uint16_t kIpv4Protocol = 0x0800;

std::uint16_t read16(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return static_cast<std::uint16_t>(bytes[at] << 8 | bytes[at + 1]);
}

std::uint32_t read32(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 | std::uint32_t{bytes[at + 2]} << 8
           | bytes[at + 3];
}

EthernetAddress readMac(std::span<const std::uint8_t> bytes, std::size_t at)
{
    EthernetAddress mac;
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), mac.size(), mac.begin());
    return mac;
}

void write16(std::span<std::uint8_t> bytes, std::size_t at, std::uint16_t value)
{
    bytes[at] = static_cast<std::uint8_t>(value >> 8);
    bytes[at + 1] = static_cast<std::uint8_t>(value);
}

void write32(std::span<std::uint8_t> bytes, std::size_t at, std::uint32_t value)
{
    for (std::size_t i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

void writeMac(std::span<std::uint8_t> bytes, std::size_t at, const EthernetAddress& mac)
{
    std::copy(mac.begin(), mac.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
}

}  // namespace

std::array<std::uint8_t, kArpFrameSize> arpRequest(const EthernetAddress& senderMac, std::uint32_t senderIp,
                                                   std::uint32_t targetIp)
{
    std::array<std::uint8_t, kArpFrameSize> frame{};
    const std::span<std::uint8_t> bytes(frame);
    std::fill_n(frame.begin(), 6, 0xff);
    writeMac(bytes, 6, senderMac);
    write16(bytes, 12, kArpEtherType);
    write16(bytes, kArpOffset, kEthernetHardware);
    write16(bytes, kArpOffset + 2, kIpv4Protocol);
    bytes[kArpOffset + 4] = 6;
    bytes[kArpOffset + 5] = 4;
    write16(bytes, kArpOffset + 6, kArpRequest);
    writeMac(bytes, kArpOffset + 8, senderMac);
    write32(bytes, kArpOffset + 14, senderIp);
    // The target's hardware address stays zero: it is what the request asks for.
    write32(bytes, kArpOffset + 24, targetIp);
    return frame;
}

std::optional<ArpFrame> parseArp(std::span<const std::uint8_t> frame)
{
    if (frame.size() < kArpFrameSize || read16(frame, 12) != kArpEtherType
        || read16(frame, kArpOffset) != kEthernetHardware || read16(frame, kArpOffset + 2) != kIpv4Protocol
        || frame[kArpOffset + 4] != 6 || frame[kArpOffset + 5] != 4)
        return std::nullopt;
    ArpFrame arp;
    arp.destination = readMac(frame, 0);
    arp.source = readMac(frame, 6);
    arp.op = read16(frame, kArpOffset + 6);
    arp.senderMac = readMac(frame, kArpOffset + 8);
    arp.senderIp = read32(frame, kArpOffset + 14);
    arp.targetMac = readMac(frame, kArpOffset + 18);
    arp.targetIp = read32(frame, kArpOffset + 24);
    return arp;
}

}  // namespace platform::packet
