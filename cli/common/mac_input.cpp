// MAC texts as HOST: each form is a fixed shape of hex groups, so a name never passes for one.
#include "cli/common/mac_input.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace cli {
namespace {

// Groups of 1 to maxDigits hex digits split by separator; each group's value in out.
template <std::size_t N>
bool readGroups(std::string_view text, char separator, std::size_t maxDigits, std::array<unsigned, N>& out)
{
    // One pass with the open group in value: a separator stores it and starts the next. For
    // "b8:27:eb" and N = 3 the two separators store 0xb8 and 0x27, and the end of the text stores
    // 0xeb.
    std::size_t group = 0;
    std::size_t digits = 0;
    unsigned value = 0;
    for (char c : text) {
        if (c == separator) {
            // Refuses an empty group (a leading or doubled separator) and a separator after the
            // Nth group, which keeps the index within out.
            if (digits == 0 || group + 1 == N)
                return false;
            out[group++] = value;
            digits = 0;
            value = 0;
            continue;
        }
        const int v = platform::hexDigitValue(c);
        // The digit limit also bounds value: at most 0xff for two digits, 0xffff for four.
        if (v < 0 || ++digits > maxDigits)
            return false;
        value = value * 16 + static_cast<unsigned>(v);
    }
    // No separator follows the last group, so a trailing separator or too few groups show up only
    // here.
    if (digits == 0 || group + 1 != N)
        return false;
    out[group] = value;
    return true;
}

MacInput fromBytes(const std::uint8_t* bytes, std::size_t count)
{
    return MacInput{platform::rtnl::MacAddress(std::span<const std::uint8_t>(bytes, count))};
}

}  // namespace

std::optional<MacInput> parseMacInput(std::string_view text)
{
    std::array<std::uint8_t, 6> bytes{};
    if (text.find_first_of(":-.") == text.npos) {
        // A bare OUI of six digits is refused; an OUI needs separators.
        if (text.size() != 12)
            return std::nullopt;
        for (std::size_t i = 0; i < 12; i += 2) {
            const int high = platform::hexDigitValue(text[i]);
            const int low = platform::hexDigitValue(text[i + 1]);
            if (high < 0 || low < 0)
                return std::nullopt;
            bytes[i / 2] = static_cast<std::uint8_t>(high * 16 + low);
        }
        return fromBytes(bytes.data(), 6);
    }
    const std::size_t colon = text.find(':');
    const std::size_t dash = text.find('-');
    const std::size_t dot = text.find('.');
    const int kinds = (colon != text.npos) + (dash != text.npos) + (dot != text.npos);
    if (kinds != 1)
        return std::nullopt;
    if (dot != text.npos) {
        std::array<unsigned, 3> words{};
        // 14 characters less two dots leave 12 digits, so with at most four a group each has
        // exactly four. readGroups alone would accept "1.2.3".
        if (text.size() != 14 || !readGroups(text, '.', 4, words))
            return std::nullopt;
        for (std::size_t i = 0; i < 3; ++i) {
            // High byte first: 0x021a becomes 02, 1a.
            bytes[2 * i] = static_cast<std::uint8_t>(words[i] >> 8);
            bytes[2 * i + 1] = static_cast<std::uint8_t>(words[i] & 0xff);
        }
        return fromBytes(bytes.data(), 6);
    }
    const char separator = colon != text.npos ? ':' : '-';
    std::array<unsigned, 6> six{};
    // Six groups are tried before three; any other count fails both. A failed try may leave some
    // groups filled in, so each try has its own array.
    if (readGroups(text, separator, 2, six)) {
        for (std::size_t i = 0; i < 6; ++i)
            bytes[i] = static_cast<std::uint8_t>(six[i]);
        return fromBytes(bytes.data(), 6);
    }
    std::array<unsigned, 3> three{};
    if (readGroups(text, separator, 2, three)) {
        for (std::size_t i = 0; i < 3; ++i)
            bytes[i] = static_cast<std::uint8_t>(three[i]);
        return fromBytes(bytes.data(), 3);
    }
    return std::nullopt;
}

platform::rtnl::MacAddress vendorKey(const platform::rtnl::MacAddress& address)
{
    if (address.size() != 3)
        return address;
    // b8:27:eb becomes b8:27:eb:00:00:00.
    std::array<std::uint8_t, 6> bytes{};
    std::copy_n(address.bytes().begin(), 3, bytes.begin());
    return platform::rtnl::MacAddress(bytes);
}

}  // namespace cli
