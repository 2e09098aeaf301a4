// Ports counted per switch, then each MAC's sightings ordered: edge first.
#include "cli/snmp/switch_ports.h"

#include <algorithm>
#include <map>
#include <set>

namespace cli::snmp {

// Raw bytes with an explicit length, so a zero byte within the MAC does not cut the key short.
std::string macKey(const platform::rtnl::MacAddress& mac)
{
    return {reinterpret_cast<const char*>(mac.bytes().data()), mac.size()};
}

MacLocations locateMacs(std::span<const SwitchTable> tables, std::size_t uplinkMacs)
{
    std::unordered_map<std::string, std::vector<Sighting>> sightings;
    for (std::size_t t = 0; t < tables.size(); ++t) {
        // Counted in full before any entry is judged, because the uplink test needs the port's
        // final count. The set counts a MAC listed twice on a port once.
        std::map<std::uint32_t, std::set<std::string>> macsOnPort;
        for (const FdbEntry& entry : tables[t].entries)
            macsOnPort[entry.port].insert(macKey(entry.mac));
        for (const FdbEntry& entry : tables[t].entries) {
            const std::size_t count = macsOnPort[entry.port].size();
            // The limit itself is still allowed: with uplinkMacs 8, a port of 8 MACs is no uplink
            // by count and one of 9 is.
            const bool uplink = (uplinkMacs != 0 && count > uplinkMacs) || tables[t].neighbours.holds(entry.port, entry.ifindex);
            sightings[macKey(entry.mac)].push_back({t, entry, count, uplink});
        }
    }
    MacLocations locations;
    for (auto& [key, seen] : sightings) {
        // The edge: not an uplink, then the fewest MACs on its port, then the first switch named.
        std::stable_sort(seen.begin(), seen.end(), [](const Sighting& a, const Sighting& b) {
            if (a.uplink != b.uplink)
                return !a.uplink;
            return a.macsOnPort < b.macsOnPort;
        });
        // front() is valid because a key exists only once a sighting was pushed under it. With an
        // edge port of 3 MACs and uplinks of 40 and 200, the path becomes 200, 40.
        MacLocation location{seen.front(), {seen.begin() + 1, seen.end()}};
        std::stable_sort(location.path.begin(), location.path.end(),
                         [](const Sighting& a, const Sighting& b) { return a.macsOnPort > b.macsOnPort; });
        locations.emplace(key, std::move(location));
    }
    return locations;
}

std::string portName(const SwitchTable& table, const FdbEntry& entry)
{
    // An ifindex of 0 means no lookup, so port 7 is then called "port 7".
    if (entry.ifindex != 0)
        if (const auto found = table.names.find(entry.ifindex); found != table.names.end() && !found->second.name.empty())
            return found->second.name;
    return "port " + std::to_string(entry.port);
}

}  // namespace cli::snmp
