// arpwatch's station file (arp.dat) read into the station database: a line a station, its fields
// parted by tabs: MAC, IPv4 address, last seen (seconds since 1970), the host name (may be empty)
// and the interface. arpwatch writes each MAC byte with or without its leading zero.
#pragma once

#include "cli/stations/station_store.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace stations {

// One line's station; nullopt with why set for a line that is none.
[[nodiscard]] std::optional<Sighting> parseArpDatLine(std::string_view line, std::string& why);

struct ImportResult {
    std::size_t imported = 0;
    std::vector<std::string> problems;  // "where:N: why", one a refused line
};

// Every line of text into store (empty lines skipped).
[[nodiscard]] ImportResult importArpDat(std::string_view text, const std::string& where, StationStore& store);

}  // namespace stations
