// The neighbour table as the IP Helper call hands it out: sizing, order, copying, kept rows.
#include "platform/iphlpapi/ip_net_table.h"
#include "platform/iphlpapi/failure_note.h"
#include "platform/iphlpapi/ip_net_row.h"

#include <arpa/inet.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <limits>

namespace platform::iphlpapi {

std::uint64_t ipNetTableSize(std::uint64_t rows)
{
    return kIpNetTableHeaderSize + rows * sizeof(MIB_IPNETROW);
}

namespace {

// Makes each IPv4 neighbour a row and writes it straight into the caller's table while the rows
// fit. Once one does not, the rows move to a block of their own, which an
// ERROR_INSUFFICIENT_BUFFER answer keeps; a call that fits holds no copy of the table.
class TableWriter final : public rtnl::NeighbourVisitor {
public:
    // expected: how many rows the table had when last read, to size the block once.
    TableWriter(std::uint8_t* rows, std::uint64_t room, std::uint64_t expected)
        : rows_(rows), room_(room), expected_(expected)
    {
    }
    void restart() override
    {
        count_ = 0;
        overflow_.clear();
    }
    void take(const rtnl::Neighbour& neighbour) override
    {
        if (neighbour.address.family != AF_INET)
            return;
        const MIB_IPNETROW row = ipNetRow(neighbour);
        if (count_ < room_) {
            std::memcpy(rows_ + count_ * sizeof row, &row, sizeof row);
        } else {
            if (overflow_.empty()) {
                // A little beyond the last count, so that a table that grew a bit still fits.
                overflow_.reserve(std::max(count_ + 1, expected_ + expected_ / 16 + 16));
                overflow_.resize(count_);
                if (count_ > 0)
                    std::memcpy(overflow_.data(), rows_, count_ * sizeof row);
            }
            overflow_.push_back(row);
        }
        ++count_;
    }
    [[nodiscard]] std::uint64_t count() const { return count_; }
    // Every row, once they did not all fit.
    [[nodiscard]] std::vector<MIB_IPNETROW> takeOverflow() { return std::move(overflow_); }

private:
    std::uint8_t* rows_;
    std::uint64_t room_;
    std::uint64_t expected_;
    std::uint64_t count_ = 0;
    std::vector<MIB_IPNETROW> overflow_;
};

// Rows of the last table read by any thread: a hint, so no ordering is needed.
std::atomic<std::uint64_t> g_lastRowCount{0};

// The table's rows start past its count; they go beyond the declared one-element array.
std::uint8_t* rowsOf(PMIB_IPNETTABLE table)
{
    return reinterpret_cast<std::uint8_t*>(table) + kIpNetTableHeaderSize;
}

DWORD finish(PMIB_IPNETTABLE table, std::uint64_t count, BOOL order)
{
    if (order) {
        auto* first = reinterpret_cast<MIB_IPNETROW*>(rowsOf(table));
        std::stable_sort(first, first + count, [](const MIB_IPNETROW& a, const MIB_IPNETROW& b) {
            return ntohl(a.dwAddr) < ntohl(b.dwAddr);
        });
    }
    table->dwNumEntries = static_cast<DWORD>(count);
    return NO_ERROR;
}

}  // namespace

DWORD getIpNetTable(RouteSource& source, KeptRows& kept, PMIB_IPNETTABLE table, PULONG size, BOOL order)
{
    clearFailure();
    // Every call ends what the thread kept; only one that can take it all is answered from it.
    std::optional<std::vector<MIB_IPNETROW>> keptRows = kept.take();
    if (size == nullptr)
        return ERROR_INVALID_PARAMETER;
    if (keptRows && table != nullptr && *size >= ipNetTableSize(keptRows->size())) {
        if (!keptRows->empty())
            std::memcpy(rowsOf(table), keptRows->data(), keptRows->size() * sizeof(MIB_IPNETROW));
        return finish(table, keptRows->size(), order);
    }
    keptRows.reset();

    const std::uint64_t room =
        table && *size >= kIpNetTableHeaderSize ? (*size - kIpNetTableHeaderSize) / sizeof(MIB_IPNETROW) : 0;
    TableWriter writer(table ? rowsOf(table) : nullptr, room, g_lastRowCount.load(std::memory_order_relaxed));
    if (auto error = source.neighbours(writer)) {
        noteFailure(*error);
        return toStatus(*error);
    }
    g_lastRowCount.store(writer.count(), std::memory_order_relaxed);
    const std::uint64_t needed = ipNetTableSize(writer.count());
    if (needed > std::numeric_limits<ULONG>::max()) {
        const NetlinkError error{NetlinkFailure::Reply, EOVERFLOW, "neighbour table too large to hand out"};
        noteFailure(error);
        return toStatus(error);
    }
    if (*size < needed) {
        *size = static_cast<ULONG>(needed);
        kept.keep(writer.takeOverflow());
        return ERROR_INSUFFICIENT_BUFFER;
    }
    if (table == nullptr)
        return ERROR_INVALID_PARAMETER;
    return finish(table, writer.count(), order);
}

}  // namespace platform::iphlpapi
