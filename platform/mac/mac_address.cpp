// Link-layer addresses: their texts, parsing and the bits that say who assigned them.
#include "platform/mac/mac_address.h"

#include <algorithm>

namespace platform {
namespace {

// Holds a link-layer address as a fixed array plus a length, and converts it to and from hex text.
// Parsing collects bytes in a local array and builds an address only once the whole text has been
// accepted. Bytes past the length stay zero and are left out of tests, texts and comparisons.
constexpr char kHex[] = "0123456789abcdef";

}  // namespace

int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

MacAddress::MacAddress(std::span<const std::uint8_t> bytes)
    : length_(std::min(bytes.size(), kMaxLinkAddressLength))
{
    std::copy_n(bytes.begin(), length_, bytes_.begin());
}

// Each round reads one byte and the colon after it. "2:1a" gives 02 and 1a; "021a" fails because a
// third digit stands where a colon must be. Empty text, a doubled or trailing colon and a 33rd
// byte are refused too.
std::optional<MacAddress> MacAddress::parse(std::string_view text)
{
    std::array<std::uint8_t, kMaxLinkAddressLength> parsed{};
    std::size_t count = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        if (count == kMaxLinkAddressLength)
            return std::nullopt;
        // One or two hex digits per byte, as iproute2 reads them.
        const int high = hexDigitValue(text[at]);
        if (high < 0)
            return std::nullopt;
        int value = high;
        ++at;
        if (at < text.size() && text[at] != ':') {
            const int low = hexDigitValue(text[at]);
            if (low < 0)
                return std::nullopt;
            value = value * 16 + low;
            ++at;
        }
        parsed[count++] = static_cast<std::uint8_t>(value);
        if (at < text.size()) {
            // A colon must be followed by another byte, so one at the end of the text is an error.
            if (text[at] != ':' || at + 1 == text.size())
                return std::nullopt;
            ++at;
        }
    }
    if (count == 0)
        return std::nullopt;
    return MacAddress(std::span<const std::uint8_t>(parsed.data(), count));
}

// True for an empty address as well, since no byte contradicts it; broadcast() tests the length to
// avoid just that.
bool MacAddress::allZero() const
{
    return std::all_of(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(length_),
                       [](std::uint8_t b) { return b == 0; });
}

bool MacAddress::locallyAdministered() const
{
    return length_ > 0 && (bytes_[0] & 0x02) != 0;
}

std::string MacAddress::joined(std::string_view separator) const
{
    std::string text;
    text.reserve(length_ * (2 + separator.size()));
    for (std::size_t i = 0; i < length_; ++i) {
        if (i > 0)
            text += separator;
        text += kHex[bytes_[i] >> 4];
        text += kHex[bytes_[i] & 0x0f];
    }
    return text;
}

std::string MacAddress::colonText() const
{
    MacText buffer;
    return std::string(formatColon(buffer));
}

// The longest address takes 32 * 2 + 31 = 95 characters and so fits the 96 of MacText. No
// terminator is written, and the view is valid only as long as the caller's buffer.
std::string_view MacAddress::formatColon(MacText& buffer) const
{
    std::size_t used = 0;
    for (std::size_t i = 0; i < length_; ++i) {
        if (i > 0)
            buffer[used++] = ':';
        buffer[used++] = kHex[bytes_[i] >> 4];
        buffer[used++] = kHex[bytes_[i] & 0x0f];
    }
    return {buffer.data(), used};
}

bool MacAddress::broadcast() const
{
    return length_ > 0 && std::all_of(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(length_),
                                      [](std::uint8_t b) { return b == 0xff; });
}

std::string MacAddress::dialogText() const
{
    return joined(" - ");
}

// Addresses of different lengths are unequal, even if one begins with the other.
bool operator==(const MacAddress& a, const MacAddress& b)
{
    return std::ranges::equal(a.bytes(), b.bytes());
}

}  // namespace platform
