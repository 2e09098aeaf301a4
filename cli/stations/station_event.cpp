/*
 * Turns event kinds and sources into their text and parses kind names back through one shared
 * table, and tells device-made unicast MACs from others.
 */
#include "cli/stations/station_event.h"

#include <array>

namespace stations {
namespace {

// In the order of EventKind's enumerators, since a kind's number is its index here: reordering one
// alone would give events each other's names.
constexpr std::array<const char*, kEventKinds> kNames = {"new",      "new-address", "changed", "flip-flop", "conflict",
                                                         "returned", "gone",        "bogon",   "resync"};

}  // namespace

const char* sourceName(Source source)
{
    return source == Source::Wire ? "wire" : "kernel";
}

const char* eventName(EventKind kind)
{
    return kNames[static_cast<std::size_t>(kind)];
}

std::optional<EventKind> parseEventName(std::string_view name)
{
    for (std::size_t i = 0; i < kNames.size(); ++i) {
        if (name == kNames[i])
            return static_cast<EventKind>(i);
    }
    return std::nullopt;
}

bool randomizedMac(const platform::rtnl::MacAddress& mac)
{
    return mac.locallyAdministered() && !mac.multicast();
}

}  // namespace stations
