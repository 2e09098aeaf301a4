// This machine's adapters: the links with a hardware address, each with its interface addresses.
#pragma once

#include "cli/common/vendor_registry.h"
#include "platform/rtnl/netlink_error.h"
#include "platform/rtnl/records.h"
#include "platform/rtnl/route_socket.h"

#include <optional>
#include <string>
#include <vector>

namespace nembrin {

struct Adapter {
    platform::rtnl::Link link;
    std::vector<platform::rtnl::InterfaceAddress> addresses;  // in the kernel's order
    cli::VendorAnswer vendor{cli::VendorStatus::NotApplicable, {}};
};

struct AdapterQuery {
    bool all = false;                // every link, not only adapters
    std::vector<std::string> names;  // only these links, in this order (adapters or not); empty: all
};

struct AdapterList {
    std::vector<Adapter> adapters;             // in interface order, or in the order of the names
    std::vector<platform::rtnl::Link> links;   // every link, for the names of parent links
    std::vector<std::string> missing;          // names that no link has
};

[[nodiscard]] std::optional<platform::rtnl::NetlinkError> listAdapters(platform::rtnl::RouteSocket& socket,
                                                                     const AdapterQuery& query, AdapterList& list);

}  // namespace nembrin
