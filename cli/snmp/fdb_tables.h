// A switch's forwarding entries from BRIDGE-MIB and Q-BRIDGE-MIB columns: the port and VLAN where
// each MAC was learned; pure, so hostile answers can be fed in.
#pragma once

#include "cli/snmp/varbind.h"
#include "platform/rtnl/mac_address.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace cli::snmp {

struct FdbEntry {
    platform::rtnl::MacAddress mac;
    std::uint32_t port = 0;     // the bridge port, as dot1dBasePort numbers it
    std::uint32_t ifindex = 0;  // its interface; 0 when dot1dBasePortIfIndex does not say
    std::uint32_t vlan = 0;     // 0 when the table does not say (dot1d, or an FDB id no VLAN maps to)
};

// dot1qTpFdbTable (port and status columns, index fdbId.mac) with dot1qVlanFdbId (index
// timeMark.vlan, value fdbId) mapping FDB ids to VLANs, else dot1dTpFdbTable (index mac); only
// learned entries, and every entry where the status column is missing; bridge ports to interfaces
// through dot1dBasePortIfIndex. Entries on port 0 (not known) are left out.
struct FdbColumns {
    const Column& qPort;
    const Column& qStatus;
    const Column& vlanFdbId;
    const Column& dPort;
    const Column& dStatus;
    const Column& basePortIfIndex;
};

[[nodiscard]] std::vector<FdbEntry> fdbEntries(const FdbColumns& columns);

}  // namespace cli::snmp
