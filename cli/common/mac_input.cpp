// MAC texts as HOST: each form is a fixed shape of hex groups, so a name never passes for one.
#include "cli/common/mac_input.h"

#include <arpa/inet.h>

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

// The dialogs' separator.
constexpr std::string_view kSpacedDash = " - ";

bool isHexGroup(std::string_view word)
{
    return !word.empty() && word.size() <= 2
           && std::all_of(word.begin(), word.end(), [](char c) { return platform::hexDigitValue(c) >= 0; });
}

// "02 - 1a - 0b" as "02-1a-0b"; nullopt when a space or a dash stands anywhere but in " - ".
std::optional<std::string> withoutSpacedDashes(std::string_view text)
{
    std::string joined;
    for (std::size_t at = 0; at < text.size();) {
        if (text.substr(at, kSpacedDash.size()) == kSpacedDash) {
            joined += '-';
            at += kSpacedDash.size();
        } else if (text[at] == ' ' || text[at] == '-') {
            // One separator throughout: a space or a dash stands only in " - ".
            return std::nullopt;
        } else {
            joined += text[at++];
        }
    }
    return joined;
}

bool isIpv6Literal(std::string_view text)
{
    char buffer[64];
    if (text.size() >= sizeof buffer)
        return false;
    std::copy(text.begin(), text.end(), buffer);
    buffer[text.size()] = '\0';
    unsigned char bytes[16];
    return inet_pton(AF_INET6, buffer, bytes) == 1;
}

}  // namespace

std::optional<MacInput> parseMacInput(std::string_view text)
{
    if (text.find(' ') != text.npos) {
        const std::optional<std::string> joined = withoutSpacedDashes(text);
        if (!joined || joined->find_first_of(":.") != joined->npos)
            return std::nullopt;
        return parseMacInput(*joined);
    }
    std::array<std::uint8_t, 6> bytes{};
    if (text.find_first_of(":-.") == text.npos) {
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
        if (text.size() != 14 || !readGroups(text, '.', 4, words))
            return std::nullopt;
        for (std::size_t i = 0; i < 3; ++i) {
            bytes[2 * i] = static_cast<std::uint8_t>(words[i] >> 8);
            bytes[2 * i + 1] = static_cast<std::uint8_t>(words[i] & 0xff);
        }
        return fromBytes(bytes.data(), 6);
    }
    const char separator = colon != text.npos ? ':' : '-';
    std::array<unsigned, 6> six{};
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

std::optional<std::string> macInputProblem(std::string_view text)
{
    if (text == "-")
        return "a lone '-': quote a MAC address written with spaces, as in '02 - 1a - 0b - ff - 00 - 7e'";
    if (parseMacInput(text))
        return std::nullopt;
    const bool spaced = text.find(kSpacedDash) != text.npos;
    const bool colons = text.find(':') != text.npos
                        && std::all_of(text.begin(), text.end(),
                                       [](char c) { return c == ':' || c == '-' || platform::hexDigitValue(c) >= 0; })
                        && !isIpv6Literal(text);
    if (!spaced && !colons)
        return std::nullopt;
    return "not a MAC address: give six groups of two hex digits (02:1a:0b:ff:00:7e), or three for an OUI "
           "(b8:27:eb)";
}

std::vector<std::string> joinSplitMacs(const std::vector<std::string>& words)
{
    std::vector<std::string> joined;
    for (std::size_t i = 0; i < words.size();) {
        // Groups of hex digits with a "-" word between each two are one HOST, whatever their
        // number: eleven words make a MAC, five an OUI, and any other run is refused as one.
        std::size_t end = i + 1;
        if (isHexGroup(words[i])) {
            while (end + 1 < words.size() && words[end] == "-" && isHexGroup(words[end + 1]))
                end += 2;
        }
        if (end - i == 1) {
            joined.push_back(words[i++]);
            continue;
        }
        std::string mac = words[i];
        for (std::size_t k = i + 2; k < end; k += 2)
            mac += std::string(kSpacedDash) + words[k];
        joined.push_back(std::move(mac));
        i = end;
    }
    return joined;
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
