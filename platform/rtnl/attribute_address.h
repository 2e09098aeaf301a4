// An address attribute that a message may leave out, read in the message's family.
#pragma once

#include "platform/rtnl/ip_address.h"
#include "platform/rtnl/netlink_message.h"

#include <cstdint>
#include <optional>

namespace platform::rtnl::detail {

// into is left as it is when the attribute is absent; false when it is of the wrong length for family.
[[nodiscard]] inline bool optionalAddress(std::uint8_t family, const std::optional<Bytes>& payload, IpAddress& into)
{
    if (!payload)
        return true;
    const std::optional<IpAddress> ip = IpAddress::fromBytes(family, *payload);
    if (!ip)
        return false;
    into = *ip;
    return true;
}

}  // namespace platform::rtnl::detail
