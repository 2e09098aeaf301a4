// A router's neighbour entries from the columns of IP-MIB's ipNetToPhysicalTable and RFC 1213's
// ipNetToMediaTable, each value checked before it is taken; pure, so hostile answers can be fed in.
#pragma once

#include "cli/snmp/varbind.h"
#include "platform/rtnl/ip_address.h"
#include "platform/rtnl/mac_address.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace cli::snmp {

// ipNetToPhysicalType and ipNetToMediaType.
enum class EntryType : std::uint8_t { Unknown = 0, Other = 1, Invalid = 2, Dynamic = 3, Static = 4, Local = 5 };
// ipNetToPhysicalState.
enum class EntryState : std::uint8_t {
    Unknown = 0,  // not given, or "unknown" (6)
    Reachable = 1,
    Stale = 2,
    Delay = 3,
    Probe = 4,
    Invalid = 5,
    Incomplete = 7,
};

struct EntryKey {
    std::uint32_t ifindex = 0;
    platform::rtnl::IpAddress address;
    friend bool operator==(const EntryKey&, const EntryKey&) = default;
};

struct RouterEntry {
    EntryKey key;
    platform::rtnl::MacAddress mac;  // empty when the agent has none for it
    EntryType type = EntryType::Unknown;
    EntryState state = EntryState::Unknown;
};

// ifIndex.addressType.length.address, for IPv4 and IPv6 (a zoned address: its zone is the
// interface's, so only the address is kept); nullopt for any other shape.
[[nodiscard]] std::optional<EntryKey> parsePhysicalIndex(std::span<const std::uint32_t> index);
// ifIndex.a.b.c.d.
[[nodiscard]] std::optional<EntryKey> parseMediaIndex(std::span<const std::uint32_t> index);

// The rows of ipNetToPhysicalTable: one per well-formed PhysAddress value, with its type and
// state where those columns hold the same index; in the address column's order.
[[nodiscard]] std::vector<RouterEntry> physicalEntries(const Column& addresses, const Column& types,
                                                       const Column& states);
// The rows of ipNetToMediaTable (IPv4 only), with their type.
[[nodiscard]] std::vector<RouterEntry> mediaEntries(const Column& addresses, const Column& types);

// ipNetToPhysicalTable's rows, then those of ipNetToMediaTable that it does not hold (some agents
// keep IPv4 in the one and IPv6 in the other, some have only one).
[[nodiscard]] std::vector<RouterEntry> mergeEntries(std::vector<RouterEntry> physical,
                                                    const std::vector<RouterEntry>& media);

// The kernel's NUD_* bits that say the same as type and state, so that the rows read as the
// kernel's do; 0 when the agent says nothing that maps (dynamic without a state, other).
[[nodiscard]] std::uint16_t neighbourStateBits(EntryType type, EntryState state);

}  // namespace cli::snmp
