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
// IP-FORWARD-MIB inetCidrRouteIfIndex and ipCidrRouteIfIndex.
inline constexpr std::array<std::uint32_t, 11> kInetCidrRouteIfIndex{1, 3, 6, 1, 2, 1, 4, 24, 7, 1, 7};
inline constexpr std::array<std::uint32_t, 11> kIpCidrRouteIfIndex{1, 3, 6, 1, 2, 1, 4, 24, 4, 1, 5};
// IF-MIB: ifDescr, and ifXTable's ifName and ifAlias; index ifIndex.
inline constexpr std::array<std::uint32_t, 10> kIfDescr{1, 3, 6, 1, 2, 1, 2, 2, 1, 2};
inline constexpr std::array<std::uint32_t, 11> kIfName{1, 3, 6, 1, 2, 1, 31, 1, 1, 1, 1};
inline constexpr std::array<std::uint32_t, 11> kIfAlias{1, 3, 6, 1, 2, 1, 31, 1, 1, 1, 18};

// Q-BRIDGE-MIB dot1qTpFdbTable (index fdbId.mac) and dot1qVlanCurrentTable's dot1qVlanFdbId
// (index timeMark.vlan); BRIDGE-MIB dot1dTpFdbTable (index mac) and dot1dBasePortIfIndex.
inline constexpr std::array<std::uint32_t, 13> kQFdbPort{1, 3, 6, 1, 2, 1, 17, 7, 1, 2, 2, 1, 2};
inline constexpr std::array<std::uint32_t, 13> kQFdbStatus{1, 3, 6, 1, 2, 1, 17, 7, 1, 2, 2, 1, 3};
inline constexpr std::array<std::uint32_t, 13> kVlanFdbId{1, 3, 6, 1, 2, 1, 17, 7, 1, 4, 2, 1, 3};
inline constexpr std::array<std::uint32_t, 11> kDFdbPort{1, 3, 6, 1, 2, 1, 17, 4, 3, 1, 2};
inline constexpr std::array<std::uint32_t, 11> kDFdbStatus{1, 3, 6, 1, 2, 1, 17, 4, 3, 1, 3};
inline constexpr std::array<std::uint32_t, 11> kBasePortIfIndex{1, 3, 6, 1, 2, 1, 17, 1, 4, 1, 2};

// CISCO-VTP-MIB vtpVlanState (index managementDomain.vlan): the VLANs of a switch that indexes its
// forwarding table per VLAN and has no Q-BRIDGE-MIB.
inline constexpr std::array<std::uint32_t, 14> kVtpVlanState{1, 3, 6, 1, 4, 1, 9, 9, 46, 1, 3, 1, 1, 2};

// LLDP-MIB lldpRemSysCapEnabled (index timeMark.localPortNum.remIndex) and lldpLocPortTable's
// lldpLocPortIdSubtype, lldpLocPortId and lldpLocPortDesc (index localPortNum); LLDP-V2-MIB lldpV2RemSysCapEnabled
// (index timeMark.ifIndex.destMacIndex.remIndex); CISCO-CDP-MIB cdpCacheCapabilities (index
// ifIndex.deviceIndex).
inline constexpr std::array<std::uint32_t, 11> kLldpRemCapEnabled{1, 0, 8802, 1, 1, 2, 1, 4, 1, 1, 12};
inline constexpr std::array<std::uint32_t, 11> kLldpLocPortIdSubtype{1, 0, 8802, 1, 1, 2, 1, 3, 7, 1, 2};
inline constexpr std::array<std::uint32_t, 11> kLldpLocPortId{1, 0, 8802, 1, 1, 2, 1, 3, 7, 1, 3};
inline constexpr std::array<std::uint32_t, 11> kLldpLocPortDesc{1, 0, 8802, 1, 1, 2, 1, 3, 7, 1, 4};
inline constexpr std::array<std::uint32_t, 13> kLldpV2RemCapEnabled{1, 3, 111, 2, 802, 1, 1, 13, 1, 4, 1, 1, 13};
inline constexpr std::array<std::uint32_t, 14> kCdpCacheCapabilities{1, 3, 6, 1, 4, 1, 9, 9, 23, 1, 2, 1, 1, 9};

}  // namespace cli::snmp::oid
