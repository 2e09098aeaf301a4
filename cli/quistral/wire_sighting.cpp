// Every offset is checked against the frame's length before it is read.
#include "cli/quistral/wire_sighting.h"

#include "platform/packet/arp_frame.h"

#include <arpa/inet.h>
#include <sys/socket.h>

#include <algorithm>

namespace quistral {
namespace {

constexpr std::size_t kEthernetHeader = 14;
constexpr std::size_t kIpv6Header = 40;
constexpr std::uint8_t kIcmpv6 = 58;
constexpr std::uint8_t kNdHopLimit = 255;
constexpr std::uint8_t kRouterSolicitation = 133;
constexpr std::uint8_t kRouterAdvertisement = 134;
constexpr std::uint8_t kNeighbourSolicitation = 135;
constexpr std::uint8_t kNeighbourAdvertisement = 136;
constexpr std::uint8_t kSourceLinkAddress = 1;
constexpr std::uint8_t kTargetLinkAddress = 2;
constexpr std::uint8_t kOverride = 0x20;
constexpr std::size_t kMacLength = 6;

std::uint16_t be16(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return static_cast<std::uint16_t>(bytes[at] << 8 | bytes[at + 1]);
}

bool unspecified(const platform::rtnl::IpAddress& address)
{
    const auto view = address.view();
    return std::all_of(view.begin(), view.end(), [](std::uint8_t b) { return b == 0; });
}

// The link-layer address option of the type given among options; empty when there is none, or
// when an option's length is zero or runs past the end (the message is then malformed).
std::optional<platform::rtnl::MacAddress> linkOption(std::span<const std::uint8_t> options, std::uint8_t wanted,
                                                     bool& malformed)
{
    std::size_t at = 0;
    while (at + 2 <= options.size()) {
        const std::size_t length = std::size_t{options[at + 1]} * 8;
        if (length == 0 || at + length > options.size()) {
            malformed = true;
            return std::nullopt;
        }
        if (options[at] == wanted && length >= 2 + kMacLength)
            return platform::rtnl::MacAddress(options.subspan(at + 2, kMacLength));
        at += length;
    }
    return std::nullopt;
}

std::optional<WireSighting> readArp(std::span<const std::uint8_t> frame)
{
    const std::optional<platform::packet::ArpFrame> arp = platform::packet::parseArp(frame);
    if (!arp || arp->senderIp == 0)
        return std::nullopt;
    return WireSighting{platform::rtnl::IpAddress::v4(htonl(arp->senderIp)), platform::rtnl::MacAddress(arp->senderMac)};
}

std::optional<WireSighting> readNeighbourDiscovery(std::span<const std::uint8_t> frame)
{
    if (frame.size() < kEthernetHeader + kIpv6Header + 8)
        return std::nullopt;
    const std::span<const std::uint8_t> ip = frame.subspan(kEthernetHeader);
    if ((ip[0] >> 4) != 6 || ip[6] != kIcmpv6 || ip[7] != kNdHopLimit)
        return std::nullopt;
    const std::size_t payload = std::min<std::size_t>(be16(ip, 4), ip.size() - kIpv6Header);
    const std::span<const std::uint8_t> icmp = ip.subspan(kIpv6Header, payload);
    if (icmp.size() < 8 || icmp[1] != 0)
        return std::nullopt;
    const auto source = *platform::rtnl::IpAddress::fromBytes(AF_INET6, ip.subspan(8, 16));
    std::size_t fixed = 0;
    switch (icmp[0]) {
    case kRouterSolicitation:
        fixed = 8;
        break;
    case kRouterAdvertisement:
        fixed = 16;
        break;
    case kNeighbourSolicitation:
    case kNeighbourAdvertisement:
        fixed = 24;
        break;
    default:
        return std::nullopt;
    }
    if (icmp.size() < fixed)
        return std::nullopt;
    bool malformed = false;
    const std::span<const std::uint8_t> options = icmp.subspan(fixed);
    if (icmp[0] == kNeighbourAdvertisement) {
        const auto target = *platform::rtnl::IpAddress::fromBytes(AF_INET6, icmp.subspan(8, 16));
        std::optional<platform::rtnl::MacAddress> mac = linkOption(options, kTargetLinkAddress, malformed);
        if (!mac && !malformed && (icmp[4] & kOverride) != 0)
            mac = platform::rtnl::MacAddress(frame.subspan(6, kMacLength));
        if (malformed || !mac || unspecified(target))
            return std::nullopt;
        return WireSighting{target, *mac};
    }
    // A solicitation from :: probes for a duplicate address and claims none.
    std::optional<platform::rtnl::MacAddress> mac = linkOption(options, kSourceLinkAddress, malformed);
    if (malformed || !mac || unspecified(source))
        return std::nullopt;
    return WireSighting{source, *mac};
}

}  // namespace

std::optional<WireSighting> readSighting(std::span<const std::uint8_t> frame)
{
    if (frame.size() < kEthernetHeader)
        return std::nullopt;
    switch (be16(frame, 12)) {
    case 0x0806:
        return readArp(frame);
    case 0x86dd:
        return readNeighbourDiscovery(frame);
    default:
        return std::nullopt;
    }
}

}  // namespace quistral
