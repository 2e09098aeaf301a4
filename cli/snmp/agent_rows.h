// Rows of an agent's table: the neighbour row type with the agent that answered first, and after
// the interface the port's description and where a switch learned the MAC, so that every renderer
// and the vendor lookup serve them.
#pragma once

#include "cli/common/neighbour_rows.h"
#include "cli/common/row.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace cli::snmp {

// The neighbour columns, with "agent" first and "ifalias", "switch", "port", "vlan" and "path"
// (the other switches that see the MAC, toward it) after "dev".
[[nodiscard]] Schema agentSchema();

class AgentRow {
public:
    AgentRow();
    void clear();
    [[nodiscard]] NeighbourRow& neighbour() { return neighbour_; }
    void setAgent(std::string_view agent) { agent_ = Value::ofText(agent); }
    void setAlias(std::string_view alias) { alias_ = alias.empty() ? Value{} : Value::ofText(alias); }
    // Where a switch learned the MAC; vlan 0: not known. path: the other switches, may be empty.
    void setSwitchPort(std::string_view name, std::string_view port, std::uint32_t vlan, std::string_view path);
    // The values in agentSchema()'s order; valid until the next change.
    [[nodiscard]] Row row();

private:
    NeighbourRow neighbour_;
    Value agent_;
    Value alias_;
    std::array<Value, 4> switch_;
    std::vector<Value> values_;
};

}  // namespace cli::snmp
