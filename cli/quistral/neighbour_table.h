// The whole neighbour table, as `ip neigh show nud all` lists it, with vendor names.
#pragma once

#include "cli/common/output_buffer.h"
#include "cli/common/vendor_registry.h"
#include "platform/rtnl/netlink_error.h"
#include "platform/rtnl/route_socket.h"

#include <optional>

namespace quistral {

// family: AF_UNSPEC (both), AF_INET or AF_INET6; vendors may be null (no vendor names).
[[nodiscard]] std::optional<platform::rtnl::NetlinkError> writeNeighbourTable(platform::rtnl::RouteSocket& socket,
                                                                             int family, bool json,
                                                                             cli::VendorRegistry* vendors,
                                                                             cli::OutputBuffer& out);

}  // namespace quistral
