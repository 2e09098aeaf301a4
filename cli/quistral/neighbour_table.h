// The whole neighbour table, with vendor names: its hosts, or the entries of the states asked for
// (`ip neigh show nud all` with all of them).
#pragma once

#include "cli/common/output_buffer.h"
#include "cli/common/renderer.h"
#include "cli/common/vendor_registry.h"
#include "cli/quistral/neighbour_filter.h"
#include "platform/rtnl/netlink_error.h"
#include "platform/rtnl/route_socket.h"

#include <optional>

namespace quistral {

// family: AF_UNSPEC (both), AF_INET or AF_INET6; vendors may be null (no vendor names). The
// registry is asked only when a row has a link-layer address, so that a table without one warns
// about no missing file.
[[nodiscard]] std::optional<platform::rtnl::NetlinkError> writeNeighbourTable(platform::rtnl::RouteSocket& socket,
                                                                             int family,
                                                                             const NeighbourFilter& filter,
                                                                             cli::Format format,
                                                                             cli::VendorRegistry* vendors,
                                                                             cli::OutputBuffer& out);

}  // namespace quistral
