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
    // Replaces the block by a new one of nBytes; false (and no block) when that fails.
    [[nodiscard]] bool Allocate(std::size_t nBytes);
    PMIB_IPNETTABLE Table() const { return reinterpret_cast<PMIB_IPNETTABLE>(m_block.get()); }
    std::size_t Capacity() const { return m_capacity; }
    // Rows the table claims, bounded by what the block can hold.
    DWORD RowCount() const;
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

// The first row, in table order, for dwAddr (network order) that has a hardware address.
std::optional<MIB_IPNETROW> FindNeighbour(const IpNetTableBuffer& buffer, DWORD dwAddr);

}  // namespace remote_lookup
