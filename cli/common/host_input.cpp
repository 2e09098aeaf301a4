// HOST arguments: the faults that are told apart from a name that merely does not resolve.
#include "cli/common/host_input.h"

#include <arpa/inet.h>
#include <net/if.h>

#include <cstring>

namespace cli {
namespace {

bool isControl(unsigned char c)
{
    return c < 0x20 || c == 0x7f;
}

// A printf conversion after a '%': flags, width, precision and length, then the letter.
std::optional<std::string> directiveAt(std::string_view text, std::size_t percent)
{
    static constexpr std::string_view kFlags = "-+ #0'123456789.*$hlLqjzt";
    static constexpr std::string_view kConversions = "diouxXeEfFgGaAcCsSpnm%";
    std::size_t at = percent + 1;
    while (at < text.size() && kFlags.find(text[at]) != std::string_view::npos)
        ++at;
    if (at < text.size() && kConversions.find(text[at]) != std::string_view::npos)
        return std::string(text.substr(percent, at + 1 - percent));
    return std::nullopt;
}

// "fe80::1%eth0": an IPv6 literal, then a zone of the form an interface name has.
bool isScopedIpv6(std::string_view text, std::size_t percent)
{
    const std::string_view address = text.substr(0, percent);
    const std::string_view zone = text.substr(percent + 1);
    if (zone.empty() || zone.size() >= IF_NAMESIZE || zone.find_first_of("%/ ") != std::string_view::npos)
        return false;
    char buffer[INET6_ADDRSTRLEN + 1];
    if (address.size() >= sizeof buffer)
        return false;
    std::memcpy(buffer, address.data(), address.size());
    buffer[address.size()] = '\0';
    unsigned char bytes[16];
    return inet_pton(AF_INET6, buffer, bytes) == 1;
}

}  // namespace

std::optional<std::string> hostInputProblem(std::string_view text)
{
    if (text.empty())
        return "is empty";
    if (text.size() > kMaxHostLength)
        return "is longer than 255 bytes";
    for (char c : text) {
        if (isControl(static_cast<unsigned char>(c)))
            return "contains a control character";
    }
    const std::size_t percent = text.find('%');
    if (percent != std::string_view::npos && !isScopedIpv6(text, percent)) {
        for (std::size_t at = percent; at != std::string_view::npos; at = text.find('%', at + 1)) {
            if (std::optional<std::string> directive = directiveAt(text, at))
                return "contains a format directive (" + *directive + ")";
        }
    }
    return std::nullopt;
}

}  // namespace cli
