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

namespace {

// Writes rows straight into the caller's table while they fit and counts them all, so that
// neither the size probe nor the fetch holds a copy of the table.
class TableWriter final : public RowVisitor {
public:
    TableWriter(std::uint8_t* rows, std::uint64_t room) : rows_(rows), room_(room) {}
    void restart() override { count_ = 0; }
    void row(const MIB_IPNETROW& row) override
    {
        if (count_ < room_)
            std::memcpy(rows_ + count_ * sizeof row, &row, sizeof row);
        ++count_;
    }
    [[nodiscard]] std::uint64_t count() const { return count_; }

private:
    std::uint8_t* rows_;
    std::uint64_t room_;
    std::uint64_t count_ = 0;
};

}  // namespace

DWORD getIpNetTable(RouteSource& source, PMIB_IPNETTABLE table, PULONG size, BOOL order)
{
    clearFailure();
    if (size == nullptr)
        return ERROR_INVALID_PARAMETER;

    // Rows go past the declared one-element array, so they are placed by byte offset.
    std::uint8_t* rows = table ? reinterpret_cast<std::uint8_t*>(table) + kIpNetTableHeaderSize : nullptr;
    const std::uint64_t room =
        table && *size >= kIpNetTableHeaderSize ? (*size - kIpNetTableHeaderSize) / sizeof(MIB_IPNETROW) : 0;
    TableWriter writer(rows, room);
    if (auto error = source.neighbours(writer)) {
        noteFailure(*error);
        return toStatus(*error);
    }
    const std::uint64_t needed = ipNetTableSize(writer.count());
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
        auto* first = reinterpret_cast<MIB_IPNETROW*>(rows);
        std::stable_sort(first, first + writer.count(), [](const MIB_IPNETROW& a, const MIB_IPNETROW& b) {
            return ntohl(a.dwAddr) < ntohl(b.dwAddr);
        });
    }
    table->dwNumEntries = static_cast<DWORD>(writer.count());
    return NO_ERROR;
}

}  // namespace platform::iphlpapi
