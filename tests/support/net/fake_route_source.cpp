// Scripted route source for the logic tests.
#include "tests/support/net/fake_route_source.h"

#include <cstring>

namespace qntest {

using platform::iphlpapi::LinkRecord;
using platform::iphlpapi::NetlinkError;

std::optional<NetlinkError> FakeRouteSource::neighbours(platform::iphlpapi::RowVisitor& visitor)
{
    ++calls;
    if (failure)
        return failure;
    if (!rowsBeforeRestart.empty()) {
        for (const MIB_IPNETROW& row : rowsBeforeRestart)
            visitor.row(row);
        visitor.restart();
    }
    for (const MIB_IPNETROW& row : rows)
        visitor.row(row);
    return std::nullopt;
}

std::optional<NetlinkError> FakeRouteSource::links(std::vector<LinkRecord>& out)
{
    ++calls;
    if (failure)
        return failure;
    out = linkRecords;
    return std::nullopt;
}

MIB_IPNETROW ipNetRow(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d, DWORD index, DWORD type)
{
    MIB_IPNETROW row{};
    row.dwIndex = index;
    row.dwPhysAddrLen = 6;
    const BYTE mac[6] = {0x02, 0, a, b, c, d};
    std::memcpy(row.bPhysAddr, mac, sizeof mac);
    const std::uint8_t address[4] = {a, b, c, d};
    std::memcpy(&row.dwAddr, address, sizeof address);
    row.dwType = type;
    return row;
}

}  // namespace qntest
