// This machine's adapters: the links with a hardware address, each with its interface addresses.
#pragma once

#include "cli/common/vendor_registry.h"
#include "platform/rtnl/netlink_error.h"
#include "platform/rtnl/records.h"
#include "platform/rtnl/route_socket.h"

#include <optional>
#include <vector>

namespace nembrin {

struct Adapter {
    platform::rtnl::Link link;
    std::vector<platform::rtnl::InterfaceAddress> addresses;  // in the kernel's order
    cli::VendorAnswer vendor{cli::VendorStatus::NotApplicable, {}};
};

// In interface order; every link when all is set.
[[nodiscard]] std::optional<platform::rtnl::NetlinkError> listAdapters(platform::rtnl::RouteSocket& socket, bool all,
                                                                     std::vector<Adapter>& adapters);

}  // namespace nembrin
