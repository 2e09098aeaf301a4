// The statuses that the entry points return for the core's netlink failures.
#pragma once

#include "platform/rtnl/netlink_error.h"
#include "platform/windef.h"

namespace platform::iphlpapi {

using rtnl::NetlinkError;
using rtnl::NetlinkFailure;

// One status per kind of failure, each with a text in our message table.
[[nodiscard]] DWORD toStatus(const NetlinkError& error);

}  // namespace platform::iphlpapi
