// A route source with scripted rows, links or failure, counting its calls.
#pragma once

#include "platform/iphlpapi/route_source.h"

#include <optional>
#include <vector>

namespace qntest {

class FakeRouteSource final : public platform::iphlpapi::RouteSource {
public:
    std::optional<platform::iphlpapi::NetlinkError> neighbours(platform::iphlpapi::RowVisitor& visitor) override;
    std::optional<platform::iphlpapi::NetlinkError> links(std::vector<platform::iphlpapi::LinkRecord>& links) override;

    std::vector<MIB_IPNETROW> rows;
    // Rows handed out before the source restarts, as an interrupted dump does.
    std::vector<MIB_IPNETROW> rowsBeforeRestart;
    std::vector<platform::iphlpapi::LinkRecord> linkRecords;
    std::optional<platform::iphlpapi::NetlinkError> failure;
    int calls = 0;
};

// A row for address a.b.c.d on interface index.
[[nodiscard]] MIB_IPNETROW ipNetRow(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d, DWORD index,
                                    DWORD type = MIB_IPNET_TYPE_DYNAMIC);

}  // namespace qntest
