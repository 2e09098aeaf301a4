// Index and value checks of the forwarding tables, and the joins that give port and VLAN.
#include "cli/snmp/fdb_tables.h"

#include <algorithm>
#include <array>
#include <map>
#include <unordered_map>

namespace cli::snmp {
namespace {

// Turns the raw columns of a switch's forwarding tables into one list of MAC, bridge port,
// interface and VLAN. fdbEntries builds lookup maps from the interface, FDB id and status columns,
// then goes once through a single port column and joins each row to them by index. The Q-BRIDGE
// table is used alone when it holds a usable port, otherwise the BRIDGE one. Rows with a wrong
// type, range or index length are skipped without a word.
constexpr std::int64_t kLearned = 3;
constexpr std::int64_t kMaxInteger32 = 0x7fffffff;

std::optional<platform::rtnl::MacAddress> macFrom(std::span<const std::uint32_t> octets)
{
    if (octets.size() != 6)
        return std::nullopt;
    std::array<std::uint8_t, 6> bytes{};
    for (std::size_t i = 0; i < 6; ++i) {
        // An index part can be wider than a byte; unchecked, 256 would be cut to 0 and give a
        // different MAC.
        if (octets[i] > 0xff)
            return std::nullopt;
        bytes[i] = static_cast<std::uint8_t>(octets[i]);
    }
    return platform::rtnl::MacAddress(bytes);
}

bool positive(const Varbind& varbind)
{
    return varbind.type == kInteger && varbind.integer > 0 && varbind.integer <= kMaxInteger32;
}

// dot1qVlanFdbId is an Unsigned32; some agents send it as an INTEGER.
bool fdbId(const Varbind& varbind)
{
    return (varbind.type == kGauge || varbind.type == kInteger) && varbind.integer > 0
           && varbind.integer <= 0xffffffffLL;
}

// Integer values by their whole index.
std::map<std::vector<std::uint32_t>, std::int64_t> byIndex(const Column& column)
{
    std::map<std::vector<std::uint32_t>, std::int64_t> values;
    // emplace keeps the first value when an agent repeats an index.
    for (const Varbind& varbind : column)
        if (varbind.type == kInteger)
            values.emplace(varbind.index, varbind.integer);
    return values;
}

// Whether an entry of this index is learned: its status says so, or the column is missing.
bool learned(const std::map<std::vector<std::uint32_t>, std::int64_t>& statuses, bool statusColumn,
             const std::vector<std::uint32_t>& index)
{
    if (!statusColumn)
        return true;
    const auto found = statuses.find(index);
    // A row with no status of its own counts as learned; only a status other than kLearned drops
    // it.
    return found == statuses.end() || found->second == kLearned;
}

}  // namespace

std::vector<FdbEntry> fdbEntries(const FdbColumns& columns)
{
    std::unordered_map<std::uint32_t, std::uint32_t> interfaces;
    for (const Varbind& varbind : columns.basePortIfIndex)
        if (varbind.index.size() == 1 && positive(varbind))
            interfaces.emplace(varbind.index[0], static_cast<std::uint32_t>(varbind.integer));
    const auto entry = [&](const platform::rtnl::MacAddress& mac, std::int64_t port, std::uint32_t vlan) {
        const auto found = interfaces.find(static_cast<std::uint32_t>(port));
        return FdbEntry{mac, static_cast<std::uint32_t>(port), found != interfaces.end() ? found->second : 0, vlan};
    };

    std::vector<FdbEntry> entries;
    // One usable port here settles the choice: the dot1d columns are then not looked at, even if
    // rows are dropped below.
    const bool dot1q = std::any_of(columns.qPort.begin(), columns.qPort.end(), positive);
    if (dot1q) {
        // FDB ids are not VLAN ids on every switch: dot1qVlanFdbId says which VLAN learns into which.
        std::unordered_map<std::uint32_t, std::uint32_t> vlans;
        // The index is timeMark.vlan, so the VLAN is its second part. When several VLANs share an
        // FDB id, the first one in the column is kept.
        for (const Varbind& varbind : columns.vlanFdbId)
            if (varbind.index.size() == 2 && varbind.index[1] >= 1 && varbind.index[1] <= 4094 && fdbId(varbind))
                vlans.emplace(static_cast<std::uint32_t>(varbind.integer), varbind.index[1]);
        const auto statuses = byIndex(columns.qStatus);
        for (const Varbind& varbind : columns.qPort) {
            if (!positive(varbind) || varbind.index.size() != 7 || !learned(statuses, !columns.qStatus.empty(), varbind.index))
                continue;
            // Skips the FDB id in front of the MAC. Index 5.0.17.34.51.68.85 with value 12 gives
            // 00:11:22:33:44:55 on port 12, and VLAN 100 if vlanFdbId has value 5 at index 0.100.
            const std::optional<platform::rtnl::MacAddress> mac = macFrom(std::span(varbind.index).subspan(1));
            if (!mac)
                continue;
            const auto vlan = vlans.find(varbind.index[0]);
            entries.push_back(entry(*mac, varbind.integer, vlan != vlans.end() ? vlan->second : 0));
        }
        return entries;
    }
    const auto statuses = byIndex(columns.dStatus);
    for (const Varbind& varbind : columns.dPort) {
        if (!positive(varbind) || !learned(statuses, !columns.dStatus.empty(), varbind.index))
            continue;
        if (const std::optional<platform::rtnl::MacAddress> mac = macFrom(varbind.index))
            entries.push_back(entry(*mac, varbind.integer, 0));
    }
    return entries;
}

}  // namespace cli::snmp
