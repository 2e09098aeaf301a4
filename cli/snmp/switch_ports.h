// Where each MAC is plugged in, from the forwarding tables of every switch named: a port where the
// switch sees a forwarding neighbour (LLDP, CDP) or that holds more than a given number of MACs is
// an uplink, and where several switches see a MAC, the edge port is the answer and the others are
// the path to it.
#pragma once

#include "cli/snmp/fdb_tables.h"
#include "cli/snmp/interface_names.h"
#include "cli/snmp/neighbour_uplinks.h"

#include <cstddef>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace cli::snmp {

struct SwitchTable {
    std::vector<FdbEntry> entries;
    InterfaceNames names;
    UplinkPorts neighbours;  // ports facing a bridge or router
};

struct Sighting {
    std::size_t table = 0;  // which switch
    FdbEntry entry;
    std::size_t macsOnPort = 0;
    bool uplink = false;
};

struct MacLocation {
    Sighting edge;
    std::vector<Sighting> path;  // the other sightings, from the most crowded port down
};

// Keyed by the MAC's bytes.
using MacLocations = std::unordered_map<std::string, MacLocation>;

[[nodiscard]] std::string macKey(const platform::rtnl::MacAddress& mac);

// uplinkMacs: a port with more MACs than this is an uplink (0: no port is one by its count).
[[nodiscard]] MacLocations locateMacs(std::span<const SwitchTable> tables, std::size_t uplinkMacs);

// The port's name on its switch: ifName, else ifDescr, else "port N".
[[nodiscard]] std::string portName(const SwitchTable& table, const FdbEntry& entry);

}  // namespace cli::snmp
