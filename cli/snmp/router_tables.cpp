// Index and value checks of the two neighbour tables, and their merge.
#include "cli/snmp/router_tables.h"

#include <linux/neighbour.h>
#include <sys/socket.h>

#include <array>
#include <unordered_map>

namespace cli::snmp {
namespace {

constexpr std::uint32_t kMaxIfIndex = 0x7fffffff;

std::optional<platform::rtnl::IpAddress> addressFrom(std::uint8_t family, std::span<const std::uint32_t> octets)
{
    std::array<std::uint8_t, 16> bytes{};
    for (std::size_t i = 0; i < octets.size(); ++i) {
        if (octets[i] > 0xff)
            return std::nullopt;
        bytes[i] = static_cast<std::uint8_t>(octets[i]);
    }
    return platform::rtnl::IpAddress::fromBytes(family, std::span(bytes).first(octets.size()));
}

struct KeyHash {
    std::size_t operator()(const EntryKey& key) const
    {
        std::size_t hash = key.ifindex * 0x9e3779b97f4a7c15ULL;
        for (std::uint8_t byte : key.address.view())
            hash = (hash ^ byte) * 0x100000001b3ULL;
        return hash;
    }
};

template <typename Value>
using KeyMap = std::unordered_map<EntryKey, Value, KeyHash>;

using IndexParser = std::optional<EntryKey> (*)(std::span<const std::uint32_t>);

// The integer values of column by their row's key.
KeyMap<std::int64_t> integersByKey(const Column& column, IndexParser parse)
{
    KeyMap<std::int64_t> values;
    for (const Varbind& varbind : column) {
        if (varbind.type != kInteger)
            continue;
        if (std::optional<EntryKey> key = parse(varbind.index))
            values.emplace(*key, varbind.integer);
    }
    return values;
}

EntryType typeOf(std::int64_t value)
{
    return value >= 1 && value <= 5 ? static_cast<EntryType>(value) : EntryType::Unknown;
}

EntryState stateOf(std::int64_t value)
{
    return (value >= 1 && value <= 5) || value == 7 ? static_cast<EntryState>(value) : EntryState::Unknown;
}

std::vector<RouterEntry> entries(const Column& addresses, IndexParser parse, const KeyMap<std::int64_t>& types,
                                 const KeyMap<std::int64_t>* states)
{
    std::vector<RouterEntry> result;
    result.reserve(addresses.size());
    for (const Varbind& varbind : addresses) {
        if (varbind.type != kOctets || varbind.bytes.size() > platform::rtnl::kMaxLinkAddressLength)
            continue;
        std::optional<EntryKey> key = parse(varbind.index);
        if (!key)
            continue;
        RouterEntry entry;
        entry.key = *key;
        entry.mac = platform::rtnl::MacAddress(std::span(reinterpret_cast<const std::uint8_t*>(varbind.bytes.data()),
                                                         varbind.bytes.size()));
        if (const auto type = types.find(*key); type != types.end())
            entry.type = typeOf(type->second);
        if (states != nullptr)
            if (const auto state = states->find(*key); state != states->end())
                entry.state = stateOf(state->second);
        result.push_back(entry);
    }
    return result;
}

}  // namespace

std::optional<EntryKey> parsePhysicalIndex(std::span<const std::uint32_t> index)
{
    if (index.size() < 3 || index[0] == 0 || index[0] > kMaxIfIndex)
        return std::nullopt;
    // InetAddressType: ipv4(1), ipv6(2), ipv4z(3), ipv6z(4); a zoned address ends in 4 zone bytes.
    std::uint8_t family = 0;
    std::size_t size = 0;
    switch (index[1]) {
    case 1:
    case 3:
        family = AF_INET;
        size = 4;
        break;
    case 2:
    case 4:
        family = AF_INET6;
        size = 16;
        break;
    default:
        return std::nullopt;
    }
    const std::size_t stated = index[2];
    const std::size_t expected = index[1] >= 3 ? size + 4 : size;
    if (stated != expected || index.size() != 3 + stated)
        return std::nullopt;
    std::optional<platform::rtnl::IpAddress> address = addressFrom(family, index.subspan(3, size));
    if (!address)
        return std::nullopt;
    for (std::uint32_t zone : index.subspan(3 + size))
        if (zone > 0xff)
            return std::nullopt;
    return EntryKey{index[0], *address};
}

std::optional<EntryKey> parseMediaIndex(std::span<const std::uint32_t> index)
{
    if (index.size() != 5 || index[0] == 0 || index[0] > kMaxIfIndex)
        return std::nullopt;
    std::optional<platform::rtnl::IpAddress> address = addressFrom(AF_INET, index.subspan(1));
    if (!address)
        return std::nullopt;
    return EntryKey{index[0], *address};
}

std::vector<RouterEntry> physicalEntries(const Column& addresses, const Column& types, const Column& states)
{
    const KeyMap<std::int64_t> typeValues = integersByKey(types, parsePhysicalIndex);
    const KeyMap<std::int64_t> stateValues = integersByKey(states, parsePhysicalIndex);
    return entries(addresses, parsePhysicalIndex, typeValues, &stateValues);
}

std::vector<RouterEntry> mediaEntries(const Column& addresses, const Column& types)
{
    return entries(addresses, parseMediaIndex, integersByKey(types, parseMediaIndex), nullptr);
}

std::vector<RouterEntry> mergeEntries(std::vector<RouterEntry> physical, const std::vector<RouterEntry>& media)
{
    KeyMap<bool> held;
    held.reserve(physical.size());
    for (const RouterEntry& entry : physical)
        held.emplace(entry.key, true);
    for (const RouterEntry& entry : media)
        if (held.emplace(entry.key, true).second)
            physical.push_back(entry);
    return physical;
}

std::uint16_t neighbourStateBits(EntryType type, EntryState state)
{
    std::uint16_t bits = 0;
    switch (state) {
    case EntryState::Reachable:
        bits = NUD_REACHABLE;
        break;
    case EntryState::Stale:
        bits = NUD_STALE;
        break;
    case EntryState::Delay:
        bits = NUD_DELAY;
        break;
    case EntryState::Probe:
        bits = NUD_PROBE;
        break;
    case EntryState::Invalid:
        bits = NUD_FAILED;
        break;
    case EntryState::Incomplete:
        bits = NUD_INCOMPLETE;
        break;
    case EntryState::Unknown:
        break;
    }
    switch (type) {
    case EntryType::Static:
        // An agent may call a static entry reachable too (snmpd does); the kernel's word is permanent.
        bits = NUD_PERMANENT;
        break;
    case EntryType::Local:
        bits |= NUD_NOARP;
        break;
    case EntryType::Invalid:
        if (bits == 0)
            bits = NUD_FAILED;
        break;
    case EntryType::Unknown:
    case EntryType::Other:
    case EntryType::Dynamic:
        break;
    }
    return bits;
}

}  // namespace cli::snmp
