// An agent's interface names by ifIndex: ifName, else ifDescr, and ifAlias where set.
#pragma once

#include "cli/snmp/varbind.h"

#include <cstdint>
#include <string>
#include <unordered_map>

namespace cli::snmp {

struct InterfaceName {
    std::string name;   // empty when the agent names it in neither column
    std::string alias;  // the port's description; empty when unset
};

using InterfaceNames = std::unordered_map<std::uint32_t, InterfaceName>;

// Values that are not octet strings under a one-part index are left out.
[[nodiscard]] InterfaceNames interfaceNames(const Column& ifName, const Column& ifDescr, const Column& ifAlias);

}  // namespace cli::snmp
