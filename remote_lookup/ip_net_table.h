// The heap buffer that receives the neighbour table, and the search for one address in it.
#pragma once

#include "platform/iphlpapi/iphlpapi.h"

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <optional>

namespace remote_lookup {

class IpNetTableBuffer {
public:
    // Replaces the block by a new, zeroed one of nBytes; false (and no block) when that fails.
    [[nodiscard]] bool Allocate(std::size_t nBytes);
    PMIB_IPNETTABLE Table() const { return reinterpret_cast<PMIB_IPNETTABLE>(m_block.get()); }
    std::size_t Capacity() const { return m_capacity; }
    // Rows the table claims, bounded by what the first nBytes of the block can hold.
    DWORD RowCount(std::size_t nBytes) const;
    MIB_IPNETROW Row(DWORD index) const;

private:
    struct FreeBlock {
        void operator()(unsigned char* p) const noexcept { std::free(p); }
    };
    std::unique_ptr<unsigned char, FreeBlock> m_block;
    std::size_t m_capacity = 0;
};

// A row that carries no hardware address names a neighbour that never answered.
bool HasHardwareAddress(const MIB_IPNETROW& row);

// The first row, in table order, for dwAddr (network order) that has a hardware address;
// nBytes is the size that the table function was given for the table.
std::optional<MIB_IPNETROW> FindNeighbour(const IpNetTableBuffer& buffer, std::size_t nBytes, DWORD dwAddr);

}  // namespace remote_lookup
