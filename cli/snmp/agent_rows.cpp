// The agent schema made once from the neighbour schema, and rows copied into its order.
#include "cli/snmp/agent_rows.h"

namespace cli::snmp {
namespace {

constexpr Column kAgent{"agent", Shown::Everywhere, Place::Inline, {}, 64};
constexpr Column kAlias{"ifalias", Shown::Everywhere, Place::Inline, {}, 64};
constexpr std::array<Column, 4> kSwitch{{{"switch", Shown::Everywhere, Place::Inline, {}, 64},
                                         {"port", Shown::Everywhere, Place::Inline, {}, 64},
                                         {"vlan"},
                                         {"path", Shown::DataOnly, Place::Inline, {}, 256}}};
constexpr std::size_t kDev = static_cast<std::size_t>(NeighbourColumn::Dev);

const std::vector<Column>& columns()
{
    static const std::vector<Column> schema = [] {
        const Schema neighbour = neighbourSchema();
        std::vector<Column> result;
        result.push_back(kAgent);
        for (std::size_t i = 0; i < neighbour.size(); ++i) {
            result.push_back(neighbour[i]);
            if (i == kDev) {
                result.push_back(kAlias);
                result.insert(result.end(), kSwitch.begin(), kSwitch.end());
            }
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
    switch_ = {};
}

void AgentRow::setSwitchPort(std::string_view name, std::string_view port, std::uint32_t vlan, std::string_view path)
{
    switch_[0] = Value::ofText(name);
    switch_[1] = port.empty() ? Value{} : Value::ofText(port);
    switch_[2] = vlan != 0 ? Value::ofNumber(vlan) : Value{};
    switch_[3] = path.empty() ? Value{} : Value::ofText(path);
}

Row AgentRow::row()
{
    const Row neighbour = neighbour_.row();
    std::size_t at = 0;
    values_[at++] = agent_;
    for (std::size_t i = 0; i < neighbour.size(); ++i) {
        values_[at++] = neighbour[i];
        if (i == kDev) {
            values_[at++] = alias_;
            for (const Value& value : switch_)
                values_[at++] = value;
        }
    }
    return values_;
}

}  // namespace cli::snmp
