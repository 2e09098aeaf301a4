// IPv4 and IPv6 addresses: construction from kernel bytes and literals, and their text.
#include "platform/rtnl/ip_address.h"

#include <arpa/inet.h>
#include <sys/socket.h>

#include <algorithm>
#include <charconv>
#include <cstring>

namespace platform::rtnl {

// Holds both address families in one 16-byte array, with family deciding how many bytes count and
// how they are read. The factories build an address from an integer, a payload or a literal, and
// the last two give nullopt on input that does not fit. Text goes the other way through format,
// which writes into the caller's buffer, and text copies that result into a string.
std::size_t IpAddress::size() const
{
    return family == AF_INET ? 4 : family == AF_INET6 ? 16 : 0;
}

bool IpAddress::isLoopback() const
{
    if (family == AF_INET)
        return bytes[0] == 127;
    if (family == AF_INET6) {
        static constexpr std::array<std::uint8_t, 16> loopback{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
        return bytes == loopback;
    }
    return false;
}

bool IpAddress::isLinkLocal() const
{
    if (family == AF_INET)
        return bytes[0] == 169 && bytes[1] == 254;
    // The prefix is ten bits long, so only the top two bits of the second byte count: febf::
    // matches (0xbf & 0xc0 is 0x80), fec0:: does not.
    if (family == AF_INET6)
        return bytes[0] == 0xfe && (bytes[1] & 0xc0) == 0x80;
    return false;
}

IpAddress IpAddress::v4(std::uint32_t networkOrder)
{
    // Starts zeroed, so the 12 bytes IPv4 leaves unused are equal in equal addresses; operator==
    // compares all 16.
    IpAddress address;
    address.family = AF_INET;
    std::memcpy(address.bytes.data(), &networkOrder, 4);
    return address;
}

std::optional<IpAddress> IpAddress::fromBytes(std::uint8_t family, std::span<const std::uint8_t> payload)
{
    IpAddress address;
    address.family = family;
    // A size of 0 means an unknown family, refused even when the payload is empty too.
    if (address.size() == 0 || payload.size() != address.size())
        return std::nullopt;
    std::copy(payload.begin(), payload.end(), address.bytes.begin());
    return address;
}

std::optional<IpAddress> IpAddress::parse(std::string_view text)
{
    // inet_pton needs a terminated string; no literal is longer than INET6_ADDRSTRLEN.
    char buffer[INET6_ADDRSTRLEN + 1];
    if (text.empty() || text.size() >= sizeof buffer || text.find('\0') != std::string_view::npos)
        return std::nullopt;
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
    IpAddress address;
    if (inet_pton(AF_INET, buffer, address.bytes.data()) == 1) {
        address.family = AF_INET;
        return address;
    }
    if (inet_pton(AF_INET6, buffer, address.bytes.data()) == 1) {
        address.family = AF_INET6;
        return address;
    }
    return std::nullopt;
}

std::uint32_t IpAddress::v4NetworkOrder() const
{
    if (family != AF_INET)
        return 0;
    std::uint32_t value;
    std::memcpy(&value, bytes.data(), 4);
    return value;
}

std::string IpAddress::text() const
{
    AddressText buffer;
    return std::string(format(buffer));
}

std::string_view IpAddress::format(AddressText& buffer) const
{
    // IPv4 through to_chars: glibc's inet_ntop goes through sprintf, which a table pays for per row.
    if (family == AF_INET) {
        char* at = buffer.data();
        char* const end = buffer.data() + buffer.size();
        for (std::size_t i = 0; i < 4; ++i) {
            if (i > 0)
                *at++ = '.';
            at = std::to_chars(at, end, bytes[i]).ptr;
        }
        return {buffer.data(), static_cast<std::size_t>(at - buffer.data())};
    }
    if (family != AF_INET6 || inet_ntop(family, bytes.data(), buffer.data(), static_cast<socklen_t>(buffer.size())) == nullptr)
        return {};
    return buffer.data();
}

}  // namespace platform::rtnl
