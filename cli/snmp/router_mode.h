// -R/--router and --switch: the neighbour tables of named agents instead of this machine's (the
// whole table, a MAC or an OUI given as HOST, or the entries of HOSTs), and the switch port where
// each MAC was learned.
#pragma once

#include "cli/common/output_buffer.h"
#include "cli/common/renderer.h"
#include "cli/common/vendor_registry.h"
#include "cli/snmp/agent_walks.h"

#include <string>
#include <vector>

namespace cli::snmp {

struct RouterQuery {
    std::vector<AgentSpec> agents;    // routers
    std::vector<AgentSpec> switches;
    std::size_t uplinkMacs = 32;      // a switch port with more MACs than this is an uplink; 0: none
    bool perVlan = false;             // also read each VLAN's own view of a switch's forwarding table
    std::vector<std::string> hosts;  // none: every entry
    int family = 0;                  // AF_UNSPEC, AF_INET or AF_INET6
    bool names = true;               // reverse names of the HOSTs' addresses
    Format format = Format::Text;
    Timing timing;
};

// Every failure is told on standard error per agent, and the other agents' rows still print.
// Returns the exit status: 2 when no agent could be read (or the module not loaded), 1 when a
// HOST has no entry with a MAC, 0 otherwise.
[[nodiscard]] int runRouterMode(const RouterQuery& query, VendorRegistry* vendors, OutputBuffer& out);

}  // namespace cli::snmp
