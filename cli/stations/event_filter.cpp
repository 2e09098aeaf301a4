/*
 * Decides by early exits whether a sink passes an event on, and turns a comma-separated list into
 * the bitset that this decision tests first.
 */
#include "cli/stations/event_filter.h"

#include <algorithm>

namespace stations {

bool EventFilter::wants(const StationEvent& event) const
{
    if (!kinds.test(static_cast<std::size_t>(event.kind)))
        return false;
    // A resync passes here, before the MAC and address mutes, so only its kind bit can hold it
    // back.
    if (event.kind == EventKind::Resync)
        return true;
    if (muteRandomized && event.randomized)
        return false;
    // A muted MAC silences its own events, never another MAC's taking its address.
    if (std::find(mutedMacs.begin(), mutedMacs.end(), event.mac) != mutedMacs.end())
        return false;
    return std::find(mutedAddresses.begin(), mutedAddresses.end(), event.address) == mutedAddresses.end();
}

std::optional<std::bitset<kEventKinds>> parseEventList(std::string_view list, std::string& wrong)
{
    std::bitset<kEventKinds> kinds;
    while (true) {
        const std::size_t comma = list.find(',');
        // Without a comma, substr(0, npos) takes the whole rest; an empty piece, as in
        // "new,,gone", is looked up like any other name.
        const std::string_view name = list.substr(0, comma);
        const std::optional<EventKind> kind = parseEventName(name);
        if (!kind) {
            wrong = std::string(name);
            return std::nullopt;
        }
        kinds.set(static_cast<std::size_t>(*kind));
        if (comma == std::string_view::npos)
            return kinds;
        list.remove_prefix(comma + 1);
    }
}

}  // namespace stations
