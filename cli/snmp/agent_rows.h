// Rows of an agent's table: the neighbour row type with the agent that answered first and the
// port's description after the interface, so that every renderer and the vendor lookup serve them.
#pragma once

#include "cli/common/neighbour_rows.h"
#include "cli/common/row.h"

#include <string_view>
#include <vector>

namespace cli::snmp {

// The neighbour columns, with "agent" first and "ifalias" after "dev".
[[nodiscard]] Schema agentSchema();

class AgentRow {
public:
    AgentRow();
    void clear();
    [[nodiscard]] NeighbourRow& neighbour() { return neighbour_; }
    void setAgent(std::string_view agent) { agent_ = Value::ofText(agent); }
    void setAlias(std::string_view alias) { alias_ = alias.empty() ? Value{} : Value::ofText(alias); }
    // The values in agentSchema()'s order; valid until the next change.
    [[nodiscard]] Row row();

private:
    NeighbourRow neighbour_;
    Value agent_;
    Value alias_;
    std::vector<Value> values_;
};

}  // namespace cli::snmp
