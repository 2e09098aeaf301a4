// Where the neighbour rows and links come from: the kernel, or a fake in tests.
#pragma once

#include "platform/iphlpapi/iphlpapi.h"
#include "platform/iphlpapi/link_parser.h"
#include "platform/iphlpapi/netlink_error.h"

#include <optional>
#include <vector>

namespace platform::iphlpapi {

class RouteSource {
public:
    virtual ~RouteSource() = default;
    // Replaces rows with the IPv4 neighbour table in the source's own order.
    [[nodiscard]] virtual std::optional<NetlinkError> neighbours(std::vector<MIB_IPNETROW>& rows) = 0;
    // Replaces links with every link in the source's own order.
    [[nodiscard]] virtual std::optional<NetlinkError> links(std::vector<LinkRecord>& links) = 0;
};

// Reads the kernel of the calling thread's network namespace, one dump per call.
class KernelRouteSource final : public RouteSource {
public:
    [[nodiscard]] std::optional<NetlinkError> neighbours(std::vector<MIB_IPNETROW>& rows) override;
    [[nodiscard]] std::optional<NetlinkError> links(std::vector<LinkRecord>& links) override;
};

}  // namespace platform::iphlpapi
