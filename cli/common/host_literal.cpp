// Addresses as inet_pton reads them; anything inet_aton alone reads is refused with its meaning.
#include "cli/common/host_literal.h"


#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>

#include <charconv>
#include <cstdint>
#include <limits>

namespace cli {
namespace {

using platform::rtnl::IpAddress;

// The interface a zone names, by name first and then by number, as getaddrinfo reads it; 0 when
// it names none here.
std::uint32_t zoneInterface(const std::string& zone)
{
    if (zone.empty() || zone.size() >= IF_NAMESIZE)
        return 0;
    if (const unsigned index = if_nametoindex(zone.c_str()); index != 0)
        return index;
    std::uint64_t number = 0;
    const auto [end, error] = std::from_chars(zone.data(), zone.data() + zone.size(), number);
    if (error != std::errc() || end != zone.data() + zone.size() || number == 0
        || number > std::numeric_limits<std::uint32_t>::max())
        return 0;
    char name[IF_NAMESIZE];
    if (if_indextoname(static_cast<unsigned>(number), name) == nullptr)
        return 0;
    return static_cast<std::uint32_t>(number);
}

// The dotted-decimal address that inet_aton reads text as, when it reads all of it.
std::optional<std::string> shorthandMeaning(const std::string& text)
{
    // inet_aton stops at white space and takes what went before; getaddrinfo does not.
    if (text.find_first_of(" \t\n\v\f\r") != std::string::npos)
        return std::nullopt;
    in_addr address{};
    if (inet_aton(text.c_str(), &address) == 0)
        return std::nullopt;
    char shown[INET_ADDRSTRLEN];
    if (inet_ntop(AF_INET, &address, shown, sizeof shown) == nullptr)
        return std::nullopt;
    return std::string(shown);
}

}  // namespace

HostLiteral parseHostLiteral(std::string_view text)
{
    HostLiteral literal;
    if (text.find('\0') != std::string_view::npos)
        return literal;
    const std::size_t percent = text.find('%');
    const std::optional<IpAddress> address = IpAddress::parse(text.substr(0, percent));
    if (address && percent == std::string_view::npos) {
        literal.kind = HostLiteral::Kind::Address;
        literal.address.address = *address;
        return literal;
    }
    if (address) {
        literal.kind = HostLiteral::Kind::Refused;
        const std::string zone(text.substr(percent + 1));
        if (address->family != AF_INET6) {
            literal.error = "an IPv4 address takes no zone";
            return literal;
        }
        literal.address.scope = zoneInterface(zone);
        if (literal.address.scope == 0) {
            literal.error = "the zone '" + zone + "' names no interface of this machine";
            return literal;
        }
        literal.kind = HostLiteral::Kind::Address;
        literal.address.address = *address;
        return literal;
    }
    if (std::optional<std::string> meant = shorthandMeaning(std::string(text))) {
        literal.kind = HostLiteral::Kind::Refused;
        literal.error = "not an address in dotted-decimal form: it would mean " + *meant;
    }
    return literal;
}

}  // namespace cli
