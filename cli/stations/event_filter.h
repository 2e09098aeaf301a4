// Which events a sink passes on: the kinds asked for (--events) less the muted kinds, MACs and
// addresses, and, when so set, every event of a randomized MAC.
#pragma once

#include "cli/stations/station_event.h"

#include <bitset>
#include <vector>

namespace stations {

struct EventFilter {
    std::bitset<kEventKinds> kinds = std::bitset<kEventKinds>().set();
    std::vector<platform::rtnl::MacAddress> mutedMacs;
    std::vector<platform::rtnl::IpAddress> mutedAddresses;
    bool muteRandomized = false;

    [[nodiscard]] bool wants(const StationEvent& event) const;
};

// "new,changed,gone" as the kinds it names; nullopt, with the name that is none, otherwise.
[[nodiscard]] std::optional<std::bitset<kEventKinds>> parseEventList(std::string_view list, std::string& wrong);

}  // namespace stations
