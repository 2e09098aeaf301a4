// A HOST written as an address: what inet_pton takes, an IPv6 address with a zone, and the other
// numeric forms the resolver would take (octal, hexadecimal, fewer than four parts), which are refused.
#pragma once

#include "cli/common/host_resolver.h"

#include <string>
#include <string_view>

namespace cli {

struct HostLiteral {
    enum class Kind { Name, Address, Refused };
    Kind kind = Kind::Name;
    HostAddress address;  // Address: the address, with the zone's interface index as scope
    std::string error;    // Refused: why, in words
};

// Name: text is no address and goes to the resolver as a name.
[[nodiscard]] HostLiteral parseHostLiteral(std::string_view text);

}  // namespace cli
