// The ports of a switch where it sees a neighbour that forwards frames itself: an LLDP neighbour
// that has the bridge or router capability enabled, or a CDP neighbour that says it is a router,
// a bridge or a switch. A neighbour that says it is a telephone is a phone on an edge port, even
// where it bridges the computer behind it.
#pragma once

#include "cli/snmp/interface_names.h"
#include "cli/snmp/varbind.h"

#include <cstdint>
#include <set>

namespace cli::snmp {

struct UplinkPorts {
    std::set<std::uint32_t> bridgePorts;  // as dot1dBasePort numbers them
    std::set<std::uint32_t> ifindexes;

    [[nodiscard]] bool holds(std::uint32_t bridgePort, std::uint32_t ifindex) const
    {
        return bridgePorts.contains(bridgePort) || (ifindex != 0 && ifindexes.contains(ifindex));
    }
};

// lldpRemSysCapEnabled: index timeMark.localPortNum.remIndex. Its local port number is the
// interface whose ifName (or ifAlias) lldpLocPortTable gives as the port's ID, else as its
// description, where that names exactly one; else the bridge port of that number, as LLDP-MIB has
// it for bridges; else, where no bridge port has that number, the ifIndex of that number, as
// some agents (lldpd) number their ports.
// lldpV2RemSysCapEnabled: index timeMark.ifIndex.destMacIndex.remIndex. cdpCacheCapabilities:
// index ifIndex.deviceIndex.
struct NeighbourColumns {
    const Column& lldpCapabilities;
    const Column& lldpLocalPortIdSubtype;
    const Column& lldpLocalPortId;
    const Column& lldpLocalPortDesc;
    const Column& lldpV2Capabilities;
    const Column& cdpCapabilities;
    const Column& basePortIfIndex;
    const InterfaceNames& names;
};

[[nodiscard]] UplinkPorts neighbourUplinks(const NeighbourColumns& columns);

}  // namespace cli::snmp
