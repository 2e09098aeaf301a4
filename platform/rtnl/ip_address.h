// An IPv4 or IPv6 address as the kernel carries it: family and bytes in network order.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace platform::rtnl {

// Room for the longest address text (INET6_ADDRSTRLEN).
using AddressText = std::array<char, 46>;

struct IpAddress {
    std::uint8_t family = 0;  // AF_INET, AF_INET6, or 0 when unset
    std::array<std::uint8_t, 16> bytes{};

    // 4 for AF_INET, 16 for AF_INET6, 0 otherwise.
    [[nodiscard]] std::size_t size() const;
    [[nodiscard]] std::span<const std::uint8_t> view() const { return {bytes.data(), size()}; }
    [[nodiscard]] bool isLoopback() const;
    // 169.254.0.0/16 or fe80::/10: an address that means something on one link only.
    [[nodiscard]] bool isLinkLocal() const;

    // From an IPv4 address in network order, as in_addr and MIB_IPNETROW hold it.
    [[nodiscard]] static IpAddress v4(std::uint32_t networkOrder);
    // From 4 or 16 payload bytes of the given family; nullopt when the length does not fit it.
    [[nodiscard]] static std::optional<IpAddress> fromBytes(std::uint8_t family, std::span<const std::uint8_t> bytes);
    // A numeric IPv4 or IPv6 literal (inet_pton); nullopt for anything else.
    [[nodiscard]] static std::optional<IpAddress> parse(std::string_view text);

    // The IPv4 address in network order; 0 for other families.
    [[nodiscard]] std::uint32_t v4NetworkOrder() const;
    // inet_ntop's text; empty when unset.
    [[nodiscard]] std::string text() const;
    // The same text in buffer, without an allocation: the formatter of every face.
    [[nodiscard]] std::string_view format(AddressText& buffer) const;

    friend bool operator==(const IpAddress&, const IpAddress&) = default;
};

}  // namespace platform::rtnl
