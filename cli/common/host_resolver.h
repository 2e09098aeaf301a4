// Host names and literals through the system resolver (getaddrinfo, getnameinfo), both families.
#pragma once

#include "platform/rtnl/ip_address.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cli {

struct HostAddress {
    platform::rtnl::IpAddress address;
    std::uint32_t scope = 0;  // the interface of a scoped IPv6 literal ("fe80::1%eth0"), else 0
};

struct Resolution {
    std::vector<HostAddress> addresses;  // in the resolver's order, without repeats
    std::string error;                   // why there are none, in words
};

// A literal is taken as it is (and must be of family unless that is AF_UNSPEC); a name is
// resolved forward for family (AF_UNSPEC: both).
[[nodiscard]] Resolution resolveHost(const std::string& host, int family);

// The address's name from the resolver; nullopt when it has none.
[[nodiscard]] std::optional<std::string> reverseName(const HostAddress& address);

}  // namespace cli
