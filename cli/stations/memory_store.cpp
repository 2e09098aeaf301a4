/*
 * Answers the store's queries from an ordered map of last-seen times, which keep() fills, and from
 * a set of MACs beside it, since the map's order does not serve a search by MAC alone.
 */
#include "cli/stations/memory_store.h"

#include <algorithm>

namespace stations {

std::vector<Holder> MemoryStore::holders(const std::string& address, const std::string& interface)
{
    std::vector<Holder> found;
    // The empty MAC sorts before any other, so this starts at the pair's first entry, and the loop
    // ends when the pair changes.
    for (auto at = seen_.lower_bound({address, interface, std::string()});
         at != seen_.end() && std::get<0>(at->first) == address && std::get<1>(at->first) == interface; ++at)
        found.push_back({std::get<2>(at->first), at->second});
    std::sort(found.begin(), found.end(), [](const Holder& a, const Holder& b) { return a.lastSeen > b.lastSeen; });
    if (found.size() > 2)
        found.resize(2);
    return found;
}

bool MemoryStore::knowsMac(const std::string& mac)
{
    return macs_.count(mac) != 0;
}

std::optional<Time> MemoryStore::lastSeen(const std::string& mac, const std::string& address,
                                          const std::string& interface)
{
    const auto found = seen_.find({address, interface, mac});
    return found == seen_.end() ? std::nullopt : std::optional<Time>(found->second);
}

void MemoryStore::keep(const Sighting& sighting)
{
    Time& last = seen_[{sighting.address, sighting.interface, sighting.mac}];
    // A sighting that arrives late does not move the time back.
    last = std::max(last, sighting.time);
    macs_.insert(sighting.mac);
}

}  // namespace stations
