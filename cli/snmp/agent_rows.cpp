// The agent schema made once from the neighbour schema, and rows copied into its order.
#include "cli/snmp/agent_rows.h"

namespace cli::snmp {
namespace {

constexpr Column kAgent{"agent", Shown::Everywhere, Place::Inline, {}, 64};
constexpr Column kAlias{"ifalias", Shown::Everywhere, Place::Inline, {}, 64};
constexpr std::size_t kDev = static_cast<std::size_t>(NeighbourColumn::Dev);

const std::vector<Column>& columns()
{
    static const std::vector<Column> schema = [] {
        const Schema neighbour = neighbourSchema();
        std::vector<Column> result;
        result.push_back(kAgent);
        for (std::size_t i = 0; i < neighbour.size(); ++i) {
            result.push_back(neighbour[i]);
            if (i == kDev)
                result.push_back(kAlias);
        }
        return result;
    }();
    return schema;
}

}  // namespace

Schema agentSchema()
{
    return columns();
}

AgentRow::AgentRow() : values_(columns().size()) {}

void AgentRow::clear()
{
    neighbour_.clear();
    agent_ = {};
    alias_ = {};
}

Row AgentRow::row()
{
    const Row neighbour = neighbour_.row();
    std::size_t at = 0;
    values_[at++] = agent_;
    for (std::size_t i = 0; i < neighbour.size(); ++i) {
        values_[at++] = neighbour[i];
        if (i == kDev)
            values_[at++] = alias_;
    }
    return values_;
}

}  // namespace cli::snmp
