// Neighbour records packed into bytes (about 20 a row instead of 72), for text output, which is
// aligned on the whole table and so written only once the table has been read.
#pragma once

#include "platform/rtnl/records.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace cli {

class NeighbourStore {
public:
    void add(const platform::rtnl::Neighbour& neighbour);
    void clear() { bytes_.clear(); }
    [[nodiscard]] bool empty() const { return bytes_.empty(); }

    // Unpacks the record at `at` into neighbour and moves `at` past it; false at the end.
    [[nodiscard]] bool next(std::size_t& at, platform::rtnl::Neighbour& neighbour) const;

private:
    std::vector<std::uint8_t> bytes_;
};

}  // namespace cli
