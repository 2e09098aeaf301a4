// Message layouts as RFC 4443 (echo) and RFC 4861 (neighbour discovery) give them; every length
// is checked before a byte is read, and an option of length 0 ends the walk, as the RFC says.
#include "cli/quistral/icmpv6_packets.h"

#include <netinet/icmp6.h>
#include <sys/socket.h>

#include <algorithm>

namespace quistral {
namespace {

using platform::rtnl::IpAddress;
using platform::rtnl::MacAddress;

constexpr std::size_t kHeader = 8;                 // type, code, checksum, and four bytes of body
constexpr std::size_t kAdvertisement = kHeader + 16;  // with its target, as a solicitation
constexpr std::uint8_t kSourceLinkAddress = 1;     // ND_OPT_SOURCE_LINKADDR
constexpr std::uint8_t kTargetLinkAddress = 2;     // ND_OPT_TARGET_LINKADDR

}  // namespace

IpAddress solicitedNodeGroup(const IpAddress& target)
{
    IpAddress group;
    group.family = AF_INET6;
    group.bytes = {0xff, 0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x01, 0xff, target.bytes[13], target.bytes[14],
                   target.bytes[15]};
    return group;
}

std::vector<std::uint8_t> echoRequest(std::uint16_t identifier, std::uint16_t sequence)
{
    return {ICMP6_ECHO_REQUEST,
            0,
            0,
            0,
            static_cast<std::uint8_t>(identifier >> 8),
            static_cast<std::uint8_t>(identifier),
            static_cast<std::uint8_t>(sequence >> 8),
            static_cast<std::uint8_t>(sequence)};
}

std::vector<std::uint8_t> neighbourSolicitation(const IpAddress& target, const MacAddress& source)
{
    // Options come in units of 8 bytes, type and length included.
    const std::size_t units = source.empty() ? 0 : (2 + source.size() + 7) / 8;
    std::vector<std::uint8_t> message(kAdvertisement + 8 * units, 0);
    message[0] = ND_NEIGHBOR_SOLICIT;
    for (std::size_t i = 0; i < 16; ++i)
        message[kHeader + i] = target.bytes[i];
    if (units != 0) {
        message[kAdvertisement] = kSourceLinkAddress;
        message[kAdvertisement + 1] = static_cast<std::uint8_t>(units);
        for (std::size_t i = 0; i < source.size(); ++i)
            message[kAdvertisement + 2 + i] = source.bytes()[i];
    }
    return message;
}

std::optional<Icmpv6Answer> readIcmpv6Answer(std::span<const std::uint8_t> message, const IpAddress& source,
                                             int hopLimit, std::optional<std::uint16_t> identifier,
                                             std::size_t linkLength)
{
    if (message.size() < kHeader || message[1] != 0 || source.family != AF_INET6)
        return std::nullopt;
    if (message[0] == ICMP6_ECHO_REPLY) {
        const auto got = static_cast<std::uint16_t>(message[4] << 8 | message[5]);
        if (identifier && got != *identifier)
            return std::nullopt;
        return Icmpv6Answer{source, {}, false};
    }
    if (message[0] != ND_NEIGHBOR_ADVERT || hopLimit != 255 || message.size() < kAdvertisement)
        return std::nullopt;
    std::optional<IpAddress> target = IpAddress::fromBytes(AF_INET6, message.subspan(kHeader, 16));
    if (!target || target->bytes[0] == 0xff)
        return std::nullopt;
    for (std::span<const std::uint8_t> options = message.subspan(kAdvertisement); options.size() >= 2;) {
        const std::size_t length = std::size_t{options[1]} * 8;
        if (length == 0 || length > options.size())
            return std::nullopt;
        if (options[0] == kTargetLinkAddress) {
            if (linkLength == 0 || linkLength > length - 2)
                return std::nullopt;
            return Icmpv6Answer{*target, MacAddress(options.subspan(2, linkLength)), true};
        }
        options = options.subspan(length);
    }
    return std::nullopt;
}

}  // namespace quistral
