// What the classifier asks of the stations seen before, and what it keeps there: the database, or
// the run's own memory when there is none. Stations are (MAC, address, interface), in text.
#pragma once

#include "cli/stations/station_event.h"

#include <optional>
#include <string>
#include <vector>

namespace stations {

struct Sighting {
    std::string mac;  // colon text, lower case
    std::string address;
    std::string interface;
    Time time;
    std::optional<std::string> name;
    std::optional<std::string> vendor;
    bool randomized = false;
};

struct Holder {
    std::string mac;
    Time lastSeen;
};

class StationStore {
public:
    virtual ~StationStore() = default;
    // The last two MACs seen at address on interface, the latest first.
    [[nodiscard]] virtual std::vector<Holder> holders(const std::string& address, const std::string& interface) = 0;
    [[nodiscard]] virtual bool knowsMac(const std::string& mac) = 0;
    // When this station was last seen; nullopt when never.
    [[nodiscard]] virtual std::optional<Time> lastSeen(const std::string& mac, const std::string& address,
                                                      const std::string& interface) = 0;
    // Keeps the sighting: the station made, or its last seen, name and vendor brought up to date.
    virtual void keep(const Sighting& sighting) = 0;
};

}  // namespace stations
