// What an agent answered in one subtree's walk: each value under the OID's part past the subtree.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace cli::snmp {

struct Varbind {
    std::vector<std::uint32_t> index;  // the OID past the walked subtree (a column's row index)
    std::uint8_t type = 0;             // the ASN.1 tag (walk_abi.h)
    std::int64_t integer = 0;          // integer kinds
    std::string bytes;                 // octet strings and IP addresses
};

// One walked subtree, in the agent's order.
using Column = std::vector<Varbind>;

inline constexpr std::uint8_t kInteger = 0x02;
inline constexpr std::uint8_t kOctets = 0x04;
inline constexpr std::uint8_t kGauge = 0x42;  // Gauge32 and Unsigned32

}  // namespace cli::snmp
