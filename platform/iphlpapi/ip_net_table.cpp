// The neighbour table as the IP Helper call hands it out: sizing, order, copying.
#include "platform/iphlpapi/ip_net_table.h"
#include "platform/iphlpapi/failure_note.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

namespace platform::iphlpapi {
std::uint64_t ipNetTableSize(std::uint64_t rows)
{
    return kIpNetTableHeaderSize + rows * sizeof(MIB_IPNETROW);
}

DWORD getIpNetTable(RouteSource& source, PMIB_IPNETTABLE table, PULONG size, BOOL order)
{
    if (size == nullptr)
        return ERROR_INVALID_PARAMETER;
    clearFailure();

    std::vector<MIB_IPNETROW> rows;
    if (auto error = source.neighbours(rows)) {
        noteFailure(*error);
        return toStatus(*error);
    }
    const std::uint64_t needed = ipNetTableSize(rows.size());
    if (needed > std::numeric_limits<ULONG>::max()) {
        const NetlinkError error{NetlinkFailure::Reply, EOVERFLOW, "neighbour table too large to hand out"};
        noteFailure(error);
        return toStatus(error);
    }
    if (*size < needed) {
        *size = static_cast<ULONG>(needed);
        return ERROR_INSUFFICIENT_BUFFER;
    }
    if (table == nullptr)
        return ERROR_INVALID_PARAMETER;

    if (order) {
        std::stable_sort(rows.begin(), rows.end(), [](const MIB_IPNETROW& a, const MIB_IPNETROW& b) {
            return ntohl(a.dwAddr) < ntohl(b.dwAddr);
        });
    }
    table->dwNumEntries = static_cast<DWORD>(rows.size());
    // Rows go past the declared one-element array, so they are placed by byte offset.
    if (!rows.empty()) {
        std::memcpy(reinterpret_cast<std::uint8_t*>(table) + kIpNetTableHeaderSize, rows.data(),
                    rows.size() * sizeof(MIB_IPNETROW));
    }
    return NO_ERROR;
}

}  // namespace platform::iphlpapi
