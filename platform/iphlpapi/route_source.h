// Where the neighbour rows and links come from: the kernel, or a fake in tests.
#pragma once

#include "platform/iphlpapi/iphlpapi.h"
#include "platform/iphlpapi/link_parser.h"
#include "platform/iphlpapi/netlink_error.h"

#include <optional>
#include <vector>

namespace platform::iphlpapi {

// Receives neighbour rows one by one as the source reads them.
class RowVisitor {
public:
    virtual ~RowVisitor() = default;
    // Forgets the rows so far: the source reads the table again from its start.
    virtual void restart() = 0;
    virtual void row(const MIB_IPNETROW& row) = 0;
};

class RouteSource {
public:
    virtual ~RouteSource() = default;
    // Hands the IPv4 neighbour table to visitor row by row, in the source's own order.
    [[nodiscard]] virtual std::optional<NetlinkError> neighbours(RowVisitor& visitor) = 0;
    // Replaces links with every link in the source's own order.
    [[nodiscard]] virtual std::optional<NetlinkError> links(std::vector<LinkRecord>& links) = 0;
};

// Reads the kernel of the calling thread's network namespace, one dump per call.
class KernelRouteSource final : public RouteSource {
public:
    [[nodiscard]] std::optional<NetlinkError> neighbours(RowVisitor& visitor) override;
    [[nodiscard]] std::optional<NetlinkError> links(std::vector<LinkRecord>& links) override;
};

}  // namespace platform::iphlpapi
