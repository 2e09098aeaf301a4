// The stations of one run, for a watch without a database (--no-db, or one that failed): what it
// saw since it started is remembered until it ends.
#pragma once

#include "cli/stations/station_store.h"

#include <map>
#include <set>
#include <tuple>

namespace stations {

class MemoryStore final : public StationStore {
public:
    [[nodiscard]] std::vector<Holder> holders(const std::string& address, const std::string& interface) override;
    [[nodiscard]] bool knowsMac(const std::string& mac) override;
    [[nodiscard]] std::optional<Time> lastSeen(const std::string& mac, const std::string& address,
                                              const std::string& interface) override;
    void keep(const Sighting& sighting) override;

private:
    std::map<std::tuple<std::string, std::string, std::string>, Time> seen_;  // (address, interface, mac)
    std::set<std::string> macs_;
};

}  // namespace stations
