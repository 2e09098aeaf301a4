// Eight columns walked on every agent at once (the two neighbour tables, the interface names),
// then each agent's merged entries as rows: all of them, those holding a MAC, or those of HOSTs.
#include "cli/snmp/router_mode.h"

#include "cli/common/host_input.h"
#include "cli/common/host_resolver.h"
#include "cli/common/mac_input.h"
#include "cli/common/standard_streams.h"
#include "cli/snmp/agent_rows.h"
#include "cli/snmp/interface_names.h"
#include "cli/snmp/router_tables.h"
#include "cli/snmp/secret_files.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>

namespace cli::snmp {
namespace {

using enum NeighbourColumn;

enum Subtree : std::size_t { PhysAddress, PhysType, PhysState, MediaAddress, MediaType, IfName, IfDescr, IfAlias, kSubtreeCount };

constexpr std::array<oid::Oid, kSubtreeCount> kSubtrees{oid::kPhysicalAddress, oid::kPhysicalType, oid::kPhysicalState,
                                                oid::kMediaAddress,    oid::kMediaType,    oid::kIfName,
                                                oid::kIfDescr,         oid::kIfAlias};
constexpr std::array<const char*, kSubtreeCount> kTables{"ipNetToPhysicalTable", "ipNetToPhysicalTable",
                                                 "ipNetToPhysicalTable", "ipNetToMediaTable",
                                                 "ipNetToMediaTable",    "ifXTable",
                                                 "ifTable",              "ifXTable"};

constexpr const char* kProgram = "quistral-cli";
constexpr int kFound = 0;
constexpr int kMissing = 1;
constexpr int kFailure = 2;

struct AgentTable {
    std::vector<RouterEntry> entries;
    InterfaceNames names;
    bool read = false;  // one of the neighbour tables was walked to its end
};

// Each distinct problem of an agent once, with the tables it stopped (all of them: none named).
void tellProblems(const AgentSpec& agent, const AgentWalk& walk)
{
    for (const std::string& warning : walk.warnings)
        writeMessage(kProgram, agent.peer, "warning: " + warning);
    std::map<std::string, std::vector<const char*>> problems;
    std::size_t failed = 0;
    for (std::size_t s = 0; s < walk.subtrees.size(); ++s) {
        if (!walk.subtrees[s].failed)
            continue;
        ++failed;
        std::vector<const char*>& tables = problems[walk.subtrees[s].problem];
        if (std::find(tables.begin(), tables.end(), kTables[s]) == tables.end())
            tables.push_back(kTables[s]);
    }
    for (const auto& [problem, tables] : problems) {
        std::string where;
        if (failed != walk.subtrees.size() || problems.size() != 1)
            for (const char* table : tables)
                where += (where.empty() ? "" : ", ") + std::string(table);
        writeMessage(kProgram, agent.peer, where.empty() ? problem : where + ": " + problem);
    }
}

AgentTable tableOf(const AgentSpec& agent, const AgentWalk& walk)
{
    tellProblems(agent, walk);
    const auto column = [&](Subtree s) -> const Column& { return walk.subtrees[s].values; };
    AgentTable table;
    table.read = !walk.subtrees[PhysAddress].failed || !walk.subtrees[MediaAddress].failed;
    table.entries = mergeEntries(physicalEntries(column(PhysAddress), column(PhysType), column(PhysState)),
                                 mediaEntries(column(MediaAddress), column(MediaType)));
    table.names = interfaceNames(column(IfName), column(IfDescr), column(IfAlias));
    if (table.read && table.entries.empty() && column(PhysAddress).empty() && column(MediaAddress).empty())
        writeMessage(kProgram, agent.peer, "no neighbour entries (neither ipNetToPhysicalTable nor ipNetToMediaTable has a row)");
    return table;
}

bool holds(const RouterEntry& entry, const MacInput& mac)
{
    if (!mac.isPrefix())
        return entry.mac == mac.address;
    return entry.mac.size() == 6 && std::equal(mac.address.bytes().begin(), mac.address.bytes().end(),
                                               entry.mac.bytes().begin());
}

class Writer {
public:
    Writer(Format format, VendorRegistry* vendors, OutputBuffer& out)
        : renderer_(makeRenderer(format, agentSchema(), out)), vendors_(vendors)
    {
    }

    // One entry of agent's table; query and name are the HOST and its reverse name, or null.
    void entry(const AgentSpec& agent, const AgentTable& table, const RouterEntry& entry, const std::string* query,
               const std::optional<std::string>* name)
    {
        row_.clear();
        NeighbourRow& row = row_.neighbour();
        row_.setAgent(agent.peer);
        hostColumns(query, name);
        const bool hasMac = !entry.mac.empty();
        const VendorRegistry::NameView vendor = vendors_ != nullptr && hasMac
                                                    ? vendors_->lookupName(entry.mac)
                                                    : VendorRegistry::NameView{VendorStatus::NotApplicable, {}};
        row.setAddress(entry.key.address);
        if (hasMac)
            row.setLinkAddress(entry.mac, vendor);
        const auto found = table.names.find(entry.key.ifindex);
        if (found != table.names.end() && !found->second.name.empty()) {
            row.setDev(found->second.name, entry.key.ifindex);
            row_.setAlias(found->second.alias);
        } else {
            dev_ = "[" + std::to_string(entry.key.ifindex) + "]";
            row.setDev(dev_, entry.key.ifindex);
        }
        if (const std::uint16_t bits = neighbourStateBits(entry.type, entry.state); bits != 0) {
            row.setState(bits, false);
            // The agent does not say whether the neighbour is a router.
            row[Router] = {};
        }
        renderer_->writeAligned(row_.row());
    }

    // A HOST's address that no agent's table holds.
    void missing(const std::string& query, const std::optional<std::string>& name,
                 const platform::rtnl::IpAddress* address, const std::string& error)
    {
        row_.clear();
        NeighbourRow& row = row_.neighbour();
        hostColumns(&query, &name);
        if (address != nullptr)
            row.setAddress(*address);
        row[Error] = Value::ofText(error);
        row[Note] = Value::ofText(error);
        renderer_->writeAligned(row_.row());
    }

    void finish() { renderer_->finish(); }

private:
    void hostColumns(const std::string* query, const std::optional<std::string>* name)
    {
        if (query == nullptr)
            return;
        NeighbourRow& row = row_.neighbour();
        row[Query] = Value::ofText(*query);
        if (name != nullptr && *name) {
            row[Name] = Value::ofText(**name);
            row[Host] = Value::ofText(**name);
        } else if (!platform::rtnl::IpAddress::parse(*query) && !parseMacInput(*query)) {
            row[Host] = Value::ofText(*query);
        } else {
            row[Host] = Value::ofText("-");
        }
    }

    std::unique_ptr<RowRenderer> renderer_;
    VendorRegistry* vendors_;
    AgentRow row_;
    std::string dev_;
};

bool ofFamily(const RouterEntry& entry, int family)
{
    return family == 0 || entry.key.address.family == family;
}

}  // namespace

int runRouterMode(const RouterQuery& query, VendorRegistry* vendors, OutputBuffer& out)
{
    std::string unloaded;
    const std::optional<std::vector<std::string>> folders = configurationFolders(unloaded);
    if (!folders) {
        writeMessage(kProgram, unloaded);
        return kFailure;
    }
    if (std::optional<std::string> exposed = exposedSecret(*folders, kProgram)) {
        writeMessage(kProgram, *exposed);
        return kFailure;
    }
    Walks walks = walkAgents(query.agents, kSubtrees, query.timing);
    if (!walks.problem.empty()) {
        writeMessage(kProgram, walks.problem);
        return kFailure;
    }
    std::vector<AgentTable> tables;
    tables.reserve(query.agents.size());
    bool anyRead = false;
    for (std::size_t a = 0; a < query.agents.size(); ++a) {
        tables.push_back(tableOf(query.agents[a], walks.agents[a]));
        anyRead = anyRead || tables.back().read;
        walks.agents[a] = {};
    }

    Writer writer(query.format, vendors, out);
    int status = kFound;
    // Writes the entries wanted; whether any was, and whether one of them holds a MAC.
    const auto each = [&](const auto& wanted, const std::string* host, const std::optional<std::string>* name) {
        std::pair<bool, bool> any{false, false};
        for (std::size_t a = 0; a < tables.size(); ++a)
            for (const RouterEntry& entry : tables[a].entries)
                if (ofFamily(entry, query.family) && wanted(entry)) {
                    writer.entry(query.agents[a], tables[a], entry, host, name);
                    any.first = true;
                    any.second = any.second || !entry.mac.empty();
                }
        return any;
    };
    if (query.hosts.empty()) {
        each([](const RouterEntry&) { return true; }, nullptr, nullptr);
    }
    for (const std::string& host : query.hosts) {
        const std::optional<std::string> none;
        if (const std::optional<MacInput> mac = parseMacInput(host)) {
            if (!each([&](const RouterEntry& entry) { return holds(entry, *mac); }, &host, nullptr).first) {
                writer.missing(host, none, nullptr, "no agent's table holds this MAC address");
                status = std::max(status, kMissing);
            }
            continue;
        }
        if (std::optional<std::string> problem = hostInputProblem(host)) {
            writeMessage(kProgram, host, *problem);
            status = std::max(status, kMissing);
            continue;
        }
        const Resolution resolution = resolveHost(host, query.family);
        if (resolution.addresses.empty()) {
            writeMessage(kProgram, host, resolution.error);
            status = std::max(status, kMissing);
            continue;
        }
        for (const HostAddress& address : resolution.addresses) {
            const std::optional<std::string> name = query.names ? reverseName(address) : none;
            const auto [written, withMac]
                = each([&](const RouterEntry& entry) { return entry.key.address == address.address; }, &host, &name);
            if (!written)
                writer.missing(host, name, &address.address, "no entry in the agents' tables");
            if (!withMac)
                status = std::max(status, kMissing);
        }
    }
    writer.finish();
    return anyRead ? status : kFailure;
}

}  // namespace cli::snmp
