// The numeric OIDs the tool reads; no MIB is loaded to name them.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace cli::snmp::oid {

using Oid = std::span<const std::uint32_t>;

// IP-MIB ipNetToPhysicalTable columns: index ifIndex.addressType.length.address.
inline constexpr std::array<std::uint32_t, 10> kPhysicalAddress{1, 3, 6, 1, 2, 1, 4, 35, 1, 4};
inline constexpr std::array<std::uint32_t, 10> kPhysicalType{1, 3, 6, 1, 2, 1, 4, 35, 1, 6};
inline constexpr std::array<std::uint32_t, 10> kPhysicalState{1, 3, 6, 1, 2, 1, 4, 35, 1, 7};
// RFC 1213 ipNetToMediaTable columns: index ifIndex.a.b.c.d.
inline constexpr std::array<std::uint32_t, 10> kMediaAddress{1, 3, 6, 1, 2, 1, 4, 22, 1, 2};
inline constexpr std::array<std::uint32_t, 10> kMediaType{1, 3, 6, 1, 2, 1, 4, 22, 1, 4};
// IF-MIB: ifDescr, and ifXTable's ifName and ifAlias; index ifIndex.
inline constexpr std::array<std::uint32_t, 10> kIfDescr{1, 3, 6, 1, 2, 1, 2, 2, 1, 2};
inline constexpr std::array<std::uint32_t, 11> kIfName{1, 3, 6, 1, 2, 1, 31, 1, 1, 1, 1};
inline constexpr std::array<std::uint32_t, 11> kIfAlias{1, 3, 6, 1, 2, 1, 31, 1, 1, 1, 18};

}  // namespace cli::snmp::oid
