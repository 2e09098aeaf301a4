// A link-layer address of any length a system reports (up to 32 bytes), and its two texts.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace platform {

inline constexpr std::size_t kMaxLinkAddressLength = 32;

// Room for the colon text of the longest address.
using MacText = std::array<char, 3 * kMaxLinkAddressLength>;

// The value of one hex digit, either case; -1 for any other character.
[[nodiscard]] int hexDigitValue(char c);

class MacAddress {
public:
    MacAddress() = default;
    // Keeps the first kMaxLinkAddressLength bytes.
    explicit MacAddress(std::span<const std::uint8_t> bytes);

    // The colon form iproute2 accepts ("02:1a:0b:ff:00:7e", any length); nullopt for anything else.
    [[nodiscard]] static std::optional<MacAddress> parse(std::string_view text);

    [[nodiscard]] std::span<const std::uint8_t> bytes() const { return {bytes_.data(), length_}; }
    [[nodiscard]] std::size_t size() const { return length_; }
    [[nodiscard]] bool empty() const { return length_ == 0; }
    [[nodiscard]] bool allZero() const;
    // The locally administered bit of the first byte; false for an empty address.
    [[nodiscard]] bool locallyAdministered() const;

    // "02:1a:0b:ff:00:7e": lowercase hex pairs joined by colons; empty for an empty address.
    [[nodiscard]] std::string colonText() const;
    // The same text in buffer, without an allocation.
    [[nodiscard]] std::string_view formatColon(MacText& buffer) const;
    // Group bit of the first byte: a multicast (or broadcast) address, never one interface's.
    [[nodiscard]] bool multicast() const { return length_ > 0 && (bytes_[0] & 0x01) != 0; }
    // Every byte 0xff.
    [[nodiscard]] bool broadcast() const;
    // "02 - 1a - 0b - ff - 00 - 7e": lowercase hex pairs joined by " - ", as the dialogs show it.
    [[nodiscard]] std::string dialogText() const;

    friend bool operator==(const MacAddress& a, const MacAddress& b);

private:
    [[nodiscard]] std::string joined(std::string_view separator) const;

    std::array<std::uint8_t, kMaxLinkAddressLength> bytes_{};
    std::size_t length_ = 0;
};

}  // namespace platform
