// The heap buffer that receives the neighbour table, and the search for one address in it.
#include "remote_lookup/ip_net_table.h"

#include "frame/mac_text.h"

#include <algorithm>
#include <cstring>

namespace remote_lookup {

// Keeps a table as raw bytes, a row count followed by fixed-size rows, and searches it for an
// address. Allocate must succeed before the table is filled through Table; FindNeighbour then
// reads each Row below the limit from RowCount. Row itself checks no bounds.
bool IpNetTableBuffer::Allocate(std::size_t nBytes)
{
    // Clearing both members first means a failed allocation leaves capacity 0, for which RowCount
    // returns 0 without touching the block.
    m_block.reset();
    m_capacity = 0;
    // calloc(0) may return null; one byte keeps a valid block for the table function.
    m_block.reset(static_cast<unsigned char*>(std::calloc(std::max<std::size_t>(nBytes, 1), 1)));
    if (!m_block)
        return false;
    m_capacity = nBytes;
    return true;
}

DWORD IpNetTableBuffer::RowCount(std::size_t nBytes) const
{
    const std::size_t nUsable = std::min(nBytes, m_capacity);
    if (nUsable < kIpNetTableHeaderSize)
        return 0;
    DWORD dwClaimed = 0;
    std::memcpy(&dwClaimed, m_block.get(), sizeof(dwClaimed));
    // The division drops a row that fits only in part: with a 4-byte header and 24-byte rows, 60
    // usable bytes give 2 rows, even if 5 are claimed.
    const std::size_t nFit = (nUsable - kIpNetTableHeaderSize) / sizeof(MIB_IPNETROW);
    return static_cast<DWORD>(std::min<std::size_t>(dwClaimed, nFit));
}

MIB_IPNETROW IpNetTableBuffer::Row(DWORD index) const
{
    MIB_IPNETROW row;
    std::memcpy(&row, m_block.get() + kIpNetTableHeaderSize + std::size_t(index) * sizeof(MIB_IPNETROW),
                sizeof(row));
    return row;
}

bool HasHardwareAddress(const MIB_IPNETROW& row)
{
    if (row.dwType == MIB_IPNET_TYPE_INVALID || row.dwPhysAddrLen == 0)
        return false;
    return std::any_of(row.bPhysAddr, row.bPhysAddr + frame::kMacBytes, [](BYTE b) { return b != 0; });
}

std::optional<MIB_IPNETROW> FindNeighbour(const IpNetTableBuffer& buffer, std::size_t nBytes, DWORD dwAddr)
{
    const DWORD dwRows = buffer.RowCount(nBytes);
    for (DWORD i = 0; i < dwRows; ++i) {
        const MIB_IPNETROW row = buffer.Row(i);
        if (row.dwAddr == dwAddr && HasHardwareAddress(row))
            return row;
    }
    return std::nullopt;
}

}  // namespace remote_lookup
