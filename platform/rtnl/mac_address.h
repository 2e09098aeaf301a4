// A link-layer address of any length the kernel reports (up to 32 bytes), and its two texts.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace platform::rtnl {

inline constexpr std::size_t kMaxLinkAddressLength = 32;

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
    // "02 - 1a - 0b - ff - 00 - 7e": lowercase hex pairs joined by " - ", as the dialogs show it.
    [[nodiscard]] std::string dialogText() const;

    friend bool operator==(const MacAddress& a, const MacAddress& b);

private:
    [[nodiscard]] std::string joined(std::string_view separator) const;

    std::array<std::uint8_t, kMaxLinkAddressLength> bytes_{};
    std::size_t length_ = 0;
};

}  // namespace platform::rtnl
