// The columns of every agent walked at once (a router's two neighbour tables, a switch's
// forwarding tables, the interface names of both), then rows: the routers' entries (all, those
// holding a MAC, or those of HOSTs), each with the switch port its MAC was learned on; with
// switches alone, their learned MACs.
#include "cli/snmp/router_mode.h"

#include "cli/common/host_input.h"
#include "cli/common/host_resolver.h"
#include "cli/common/mac_input.h"
#include "cli/common/standard_streams.h"
#include "cli/snmp/agent_rows.h"
#include "cli/snmp/agent_settings.h"
#include "cli/snmp/interface_names.h"
#include "cli/snmp/route_lookup.h"
#include "cli/snmp/router_tables.h"
#include "cli/snmp/secret_files.h"
#include "cli/snmp/switch_ports.h"

#include <algorithm>
#include <array>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <unordered_set>

namespace cli::snmp {
namespace {

using enum NeighbourColumn;

// Answers a query about routers and switches by collecting SNMP columns and joining them into
// output rows. runRouterMode walks the agents together, then builds an AgentTable per router and a
// SwitchTable per switch. When the HOSTs are names or addresses, lookUp replaces the routers' full
// walks with route probes and GETs, and walks the tables where those fall short. addVlanEntries
// adds per-VLAN entries before locateMacs maps MACs to switch ports, and Writer joins both sides.
// Subtree values index the asks, the results and the table names alike, so their order binds all
// three.
enum Subtree : std::size_t {
    PhysAddress,
    PhysType,
    PhysState,
    MediaAddress,
    MediaType,
    IfName,
    IfDescr,
    IfAlias,
    QFdbPort,
    QFdbStatus,
    VlanFdbId,
    DFdbPort,
    DFdbStatus,
    BasePortIfIndex,
    VtpVlanState,
    LldpRemCap,
    LldpLocPortIdSubtype,
    LldpLocPortId,
    LldpLocPortDesc,
    LldpV2RemCap,
    CdpCacheCap,
    kSubtreeCount
};

// Position s holds the OID of Subtree s, so a new column goes at the same place here, in the enum
// and in kTables. The compiler does not catch a swap, and an entry left out leaves an empty span
// at the end.
constexpr std::array<oid::Oid, kSubtreeCount> kSubtrees{
    oid::kPhysicalAddress, oid::kPhysicalType, oid::kPhysicalState, oid::kMediaAddress, oid::kMediaType,
    oid::kIfName,          oid::kIfDescr,      oid::kIfAlias,       oid::kQFdbPort,     oid::kQFdbStatus,
    oid::kVlanFdbId,       oid::kDFdbPort,     oid::kDFdbStatus,    oid::kBasePortIfIndex, oid::kVtpVlanState,
    oid::kLldpRemCapEnabled, oid::kLldpLocPortIdSubtype, oid::kLldpLocPortId, oid::kLldpLocPortDesc,
    oid::kLldpV2RemCapEnabled,
    oid::kCdpCacheCapabilities};
constexpr std::array<const char*, kSubtreeCount> kTables{
    "ipNetToPhysicalTable", "ipNetToPhysicalTable", "ipNetToPhysicalTable", "ipNetToMediaTable",
    "ipNetToMediaTable",    "ifXTable",             "ifTable",              "ifXTable",
    "dot1qTpFdbTable",      "dot1qTpFdbTable",      "dot1qVlanCurrentTable", "dot1dTpFdbTable",
    "dot1dTpFdbTable",      "dot1dBasePortTable",   "vtpVlanTable",
    "lldpRemTable",         "lldpLocPortTable",     "lldpLocPortTable",     "lldpLocPortTable",
    "lldpV2RemTable",
    "cdpCacheTable"};

// One bit per Subtree: PhysAddress (0) and MediaAddress (3) together give 1 + 8 = 9. The shift is
// done in 64 bits, which limits a mask to 64 subtrees.
constexpr std::uint64_t bits(std::initializer_list<Subtree> subtrees)
{
    std::uint64_t mask = 0;
    for (Subtree s : subtrees)
        mask |= std::uint64_t{1} << s;
    return mask;
}

// The subtrees of a mask, among count asked.
std::vector<std::uint8_t> wanted(std::uint64_t mask, std::size_t count)
{
    std::vector<std::uint8_t> subtrees(count);
    // count can pass 64, because one IPv4 address to look up adds 66 route asks to the 21 fixed
    // ones. Asks past the mask stay 0, and no shift reaches the width of the mask.
    for (std::size_t s = 0; s < count && s < 64; ++s)
        subtrees[s] = mask >> s & 1;
    return subtrees;
}
constexpr std::uint64_t kRouterSubtrees
    = bits({PhysAddress, PhysType, PhysState, MediaAddress, MediaType, IfName, IfDescr, IfAlias});
constexpr std::uint64_t kSwitchSubtrees
    = bits({QFdbPort, QFdbStatus, VlanFdbId, DFdbPort, DFdbStatus, BasePortIfIndex, IfName, IfDescr, IfAlias,
            LldpRemCap, LldpLocPortIdSubtype, LldpLocPortId, LldpLocPortDesc, LldpV2RemCap, CdpCacheCap});
// The VLAN list besides, for --per-vlan; then each VLAN's own view of the bridge tables.
constexpr std::uint64_t kVlanListSubtrees = bits({VtpVlanState});
constexpr std::uint64_t kPerVlanSubtrees = bits({DFdbPort, DFdbStatus, BasePortIfIndex});

// A switch's VLANs: those dot1qVlanFdbId and vtpVlanState list, in order, each once.
std::vector<std::uint32_t> vlansOf(const AgentWalk& walk)
{
    std::set<std::uint32_t> vlans;
    // Both columns have the VLAN as the second part of their index. IDs outside 1 to 4094 are no
    // usable 802.1Q VLANs and are dropped; the set sorts the rest and merges what both columns
    // list.
    for (Subtree s : {VlanFdbId, VtpVlanState})
        for (const Varbind& varbind : walk.subtrees[s].values)
            if (varbind.index.size() == 2 && varbind.index[1] >= 1 && varbind.index[1] <= 4094)
                vlans.insert(varbind.index[1]);
    return {vlans.begin(), vlans.end()};
}

constexpr const char* kProgram = "quistral-cli";
// The exit statuses rise with severity, so that std::max can merge the outcome of several HOSTs.
constexpr int kFound = 0;
constexpr int kMissing = 1;
constexpr int kFailure = 2;

// What one router gave: its merged entries, and the names by ifIndex that Writer looks up for
// them. A table left as constructed stands for a router that gave nothing.
struct AgentTable {
    std::vector<RouterEntry> entries;
    InterfaceNames names;
    bool read = false;  // one of the neighbour tables was walked to its end
};

// The fixed subtrees, which every run's own asks follow.
std::vector<Ask> fixedAsks()
{
    std::vector<Ask> asks;
    for (const oid::Oid& subtree : kSubtrees)
        asks.push_back({subtree});
    return asks;
}

// What is left of the deadline since start, and each try within that.
Timing remaining(const Timing& timing, std::chrono::steady_clock::time_point start)
{
    Timing left = timing;
    // With a deadline of 10 s, 4 s spent, 2 retries and 3 s per try, 6 s are left for three tries,
    // so each try is cut to 2 s. A deadline already passed becomes 1 ms instead of zero or less.
    const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    left.deadline = std::max(std::chrono::milliseconds(1), timing.deadline - spent);
    left.perTry = std::min(timing.perTry, left.deadline / (timing.retries + 1));
    return left;
}

// Each distinct problem of an agent once, with the tables it stopped (all it was asked: none
// named); tables names what each subtree asked is part of.
void tellProblems(const AgentSpec& agent, const AgentWalk& walk, std::span<const char* const> tables = kTables)
{
    for (const std::string& warning : walk.warnings)
        writeMessage(kProgram, agent.peer, "warning: " + warning);
    // Keyed by the text of the problem, so that a timeout that hit eight columns gives one message
    // and not eight.
    std::map<std::string, std::vector<const char*>> problems;
    std::size_t failed = 0;
    std::size_t asked = 0;
    // tables is read at the same position as the results, so it needs a name for each subtree of
    // the walk.
    for (std::size_t s = 0; s < walk.subtrees.size(); ++s) {
        // An agent with an empty mask was asked everything, so each subtree counts as asked.
        asked += agent.subtrees.empty() || agent.subtrees[s] != 0;
        if (!walk.subtrees[s].failed)
            continue;
        ++failed;
        std::vector<const char*>& named = problems[walk.subtrees[s].problem];
        if (std::find(named.begin(), named.end(), tables[s]) == named.end())
            named.push_back(tables[s]);
    }
    for (const auto& [problem, named] : problems) {
        std::string where;
        // Tables are named when part of what was asked did succeed or when the problems differ. If
        // 8 of 8 columns fail with one problem, the message is that problem alone; if 3 of 8 fail,
        // their tables stand before it.
        if (failed != asked || problems.size() != 1)
            for (const char* table : named)
                where += (where.empty() ? "" : ", ") + std::string(table);
        writeMessage(kProgram, agent.peer, where.empty() ? problem : where + ": " + problem);
    }
}

const Column& column(const AgentWalk& walk, Subtree s)
{
    return walk.subtrees[s].values;
}

// whole: the tables were walked, not a few rows asked for.
AgentTable routerTable(const AgentSpec& agent, const AgentWalk& walk, bool whole = true)
{
    AgentTable table;
    // The address column of one table is enough: many agents have just one of the two, and a
    // failed type, state or name column does not make the table unread.
    table.read = !walk.subtrees[PhysAddress].failed || !walk.subtrees[MediaAddress].failed;
    table.entries = mergeEntries(
        physicalEntries(column(walk, PhysAddress), column(walk, PhysType), column(walk, PhysState)),
        mediaEntries(column(walk, MediaAddress), column(walk, MediaType)));
    table.names = interfaceNames(column(walk, IfName), column(walk, IfDescr), column(walk, IfAlias));
    // Said only of a whole walk that ended well. After a failure tellProblems has already given
    // the reason, and after a GET an empty result says nothing about the rest of the table.
    if (whole && table.read && column(walk, PhysAddress).empty() && column(walk, MediaAddress).empty())
        writeMessage(kProgram, agent.peer, "no neighbour entries (neither ipNetToPhysicalTable nor ipNetToMediaTable has a row)");
    return table;
}

// A switch's learned entries; read: one of the forwarding tables was walked to its end.
SwitchTable switchTable(const AgentSpec& agent, const AgentWalk& walk, bool& read)
{
    read = !walk.subtrees[QFdbPort].failed || !walk.subtrees[DFdbPort].failed;
    SwitchTable table;
    table.entries = fdbEntries({column(walk, QFdbPort), column(walk, QFdbStatus), column(walk, VlanFdbId),
                                column(walk, DFdbPort), column(walk, DFdbStatus), column(walk, BasePortIfIndex)});
    table.names = interfaceNames(column(walk, IfName), column(walk, IfDescr), column(walk, IfAlias));
    // Comes after table.names is filled, because neighbourUplinks resolves LLDP local ports by
    // those names and gets them by reference.
    table.neighbours = neighbourUplinks({column(walk, LldpRemCap), column(walk, LldpLocPortIdSubtype),
                                         column(walk, LldpLocPortId), column(walk, LldpLocPortDesc),
                                         column(walk, LldpV2RemCap),
                                         column(walk, CdpCacheCap), column(walk, BasePortIfIndex), table.names});
    if (read && column(walk, QFdbPort).empty() && column(walk, DFdbPort).empty())
        writeMessage(kProgram, agent.peer, "no forwarding entries (neither dot1qTpFdbTable nor dot1dTpFdbTable has a row)");
    return table;
}

bool holds(const platform::rtnl::MacAddress& held, const MacInput& mac)
{
    if (!mac.isPrefix())
        return held == mac.address;
    // A prefix is held against the leading bytes, and only of a six-byte address: a three-byte
    // prefix matches on bytes 0 to 2. An entry without a MAC has another size and so matches no
    // prefix.
    return held.size() == 6 && std::equal(mac.address.bytes().begin(), mac.address.bytes().end(), held.bytes().begin());
}

// Turns entries into rows through one reused AgentRow, which each row method clears first so that
// nothing is carried over from the row before. Switches, their tables and the locations are held
// by reference: they must outlive the writer and stay unchanged, since a location refers to a
// switch by its position in both vectors.
class Writer {
public:
    Writer(Format format, VendorRegistry* vendors, const std::vector<AgentSpec>& switches,
           const std::vector<SwitchTable>& switchTables, const MacLocations& locations, OutputBuffer& out)
        : renderer_(makeRenderer(format, agentSchema(), out)),
          vendors_(vendors),
          switches_(switches),
          switchTables_(switchTables),
          locations_(locations)
    {
    }

    // One entry of a router's table; query and name are the HOST and its reverse name, or null.
    void entry(const AgentSpec& agent, const AgentTable& table, const RouterEntry& entry, const std::string* query,
               const std::optional<std::string>* name)
    {
        row_.clear();
        NeighbourRow& row = row_.neighbour();
        row_.setAgent(agent.peer);
        hostColumns(query, name);
        row.setAddress(entry.key.address);
        // An entry can lack a MAC, for example while its resolution is incomplete. It then gets
        // neither a vendor nor a switch port.
        if (!entry.mac.empty()) {
            row.setLinkAddress(entry.mac, vendor(entry.mac));
            switchColumns(entry.mac);
        }
        const auto found = table.names.find(entry.key.ifindex);
        if (found != table.names.end() && !found->second.name.empty()) {
            row.setDev(found->second.name, entry.key.ifindex);
            row_.setAlias(found->second.alias);
        } else {
            // An interface without a known name is shown by its number: ifIndex 7 becomes [7].
            dev_ = "[" + std::to_string(entry.key.ifindex) + "]";
            row.setDev(dev_, entry.key.ifindex);
        }
        // Zero means that neither type nor state gave anything to show, and the state columns stay
        // as cleared.
        if (const std::uint16_t bits = neighbourStateBits(entry.type, entry.state); bits != 0) {
            row.setState(bits, false);
            // The agent does not say whether the neighbour is a router.
            row[Router] = {};
        }
        renderer_->writeAligned(row_.row());
    }

    // A MAC that the switches learned, without a router's entry.
    void learned(const platform::rtnl::MacAddress& mac, const std::string* query)
    {
        row_.clear();
        hostColumns(query, nullptr);
        row_.neighbour().setLinkAddress(mac, vendor(mac));
        switchColumns(mac);
        renderer_->writeAligned(row_.row());
    }

    // A HOST that no agent's table holds.
    void missing(const std::string& query, const std::optional<std::string>& name,
                 const platform::rtnl::IpAddress* address, const std::string& error)
    {
        row_.clear();
        NeighbourRow& row = row_.neighbour();
        hostColumns(&query, &name);
        // A MAC that was not found has no address to show, so the caller passes null for it.
        if (address != nullptr)
            row.setAddress(*address);
        row[Error] = Value::ofText(error);
        row[Note] = Value::ofText(error);
        renderer_->writeAligned(row_.row());
    }

    void finish() { renderer_->finish(); }

private:
    VendorRegistry::NameView vendor(const platform::rtnl::MacAddress& mac)
    {
        return vendors_ != nullptr ? vendors_->lookupName(mac)
                                   : VendorRegistry::NameView{VendorStatus::NotApplicable, {}};
    }

    void switchColumns(const platform::rtnl::MacAddress& mac)
    {
        // The map goes by the key of the MAC, not by router entry, so several addresses with one
        // MAC show the same port. A MAC that no location is known for leaves the switch columns
        // blank.
        const auto found = locations_.find(macKey(mac));
        if (found == locations_.end())
            return;
        const MacLocation& location = found->second;
        port_ = portName(switchTables_[location.edge.table], location.edge.entry);
        path_.clear();
        // Joins the hops as peer and port, giving for instance "sw1 Gi0/1, sw2 Gi0/24". hop.table
        // picks the switch and its table at once.
        for (const Sighting& hop : location.path)
            path_ += (path_.empty() ? "" : ", ") + switches_[hop.table].peer + " "
                     + portName(switchTables_[hop.table], hop.entry);
        row_.setSwitchPort(switches_[location.edge.table].peer, port_, location.edge.entry.vlan, path_);
    }

    void hostColumns(const std::string* query, const std::optional<std::string>* name)
    {
        // A null query means that the whole table is listed, where no HOST was named and these
        // columns stay blank.
        if (query == nullptr)
            return;
        NeighbourRow& row = row_.neighbour();
        row[Query] = Value::ofText(*query);
        // A null pointer and an empty optional count alike as no reverse name. The HOST itself
        // then serves if it is a name: nas shows as nas, while a bare address or MAC shows as a
        // dash.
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
    const std::vector<AgentSpec>& switches_;
    const std::vector<SwitchTable>& switchTables_;
    const MacLocations& locations_;
    AgentRow row_;
    // Text made for the current row. As members these strings outlast the setters they are passed
    // to and still exist when the row is written.
    std::string dev_;
    std::string port_;
    std::string path_;
};

// Each switch's forwarding table once more per VLAN, every VLAN of every switch at once, within
// what is left of the deadline: a VLAN that does not answer costs that one wait, shared by all.
void addVlanEntries(const RouterQuery& query, const std::vector<AgentSpec>& agents, const Walks& first,
                    std::chrono::steady_clock::time_point start, std::vector<SwitchTable>& tables)
{
    // In agents and in the walk's results the routers come first, so switch s is found at routers
    // + s.
    const std::size_t routers = query.agents.size();
    std::vector<AgentSpec> views;
    std::vector<std::pair<std::size_t, std::uint32_t>> owners;  // (switch, vlan) of each view
    for (std::size_t s = 0; s < query.switches.size(); ++s)
        for (std::uint32_t vlan : vlansOf(first.agents[routers + s])) {
            // A copy of the switch's spec, so the VLAN's view is read with the same settings; only
            // the VLAN and the columns asked for differ.
            AgentSpec view = agents[routers + s];
            view.subtrees = wanted(kPerVlanSubtrees, kSubtreeCount);
            view.vlan = vlan;
            views.push_back(std::move(view));
            owners.emplace_back(s, vlan);
        }
    if (views.empty())
        return;
    const Walks walks = walkAgents(views, fixedAsks(), remaining(query.timing, start));
    // The per-VLAN walk is an addition: if it cannot run, the tables keep what the first walk gave
    // and the run goes on.
    if (!walks.problem.empty()) {
        writeMessage(kProgram, walks.problem);
        return;
    }
    std::map<std::size_t, std::string> silent;
    for (std::size_t v = 0; v < views.size(); ++v) {
        const AgentWalk& walk = walks.agents[v];
        const auto [s, vlan] = owners[v];
        // Collected per switch, so that one message lists the silent VLANs of a switch instead of
        // one message for each.
        if (walk.subtrees[DFdbPort].failed) {
            std::string& list = silent[s];
            list += (list.empty() ? "" : ", ") + std::to_string(vlan);
            continue;
        }
        // Only the BRIDGE-MIB columns are filled; the three Q-BRIDGE columns are left empty. The
        // index of dot1dTpFdbTable holds nothing but the MAC, so the VLAN has to be set from the
        // view that was asked.
        for (FdbEntry entry : fdbEntries({{}, {}, {}, column(walk, DFdbPort), column(walk, DFdbStatus),
                                          column(walk, BasePortIfIndex)})) {
            entry.vlan = vlan;
            tables[s].entries.push_back(entry);
        }
    }
    for (const auto& [s, list] : silent)
        writeMessage(kProgram, query.switches[s].peer, "no answer for VLAN " + list + " (--per-vlan)");
}

bool ofFamily(const RouterEntry& entry, int family)
{
    // Family 0 stands for no restriction.
    return family == 0 || entry.key.address.family == family;
}

// The addresses of HOSTs to look up by route and GET before any walk: every HOST is a name or an
// address (a MAC or the whole table needs the walk anyway); none when one is link-local or scoped,
// whose rows the route table does not lead to.
std::vector<platform::rtnl::IpAddress> lookupAddresses(const RouterQuery& query)
{
    std::vector<platform::rtnl::IpAddress> addresses;
    if (query.agents.empty() || query.hosts.empty())
        return addresses;
    for (const std::string& host : query.hosts) {
        // One MAC among the HOSTs gives up the lookup for the others too, including addresses
        // already gathered, because the whole tables are walked then and hold those rows as well.
        if (parseMacInput(host))
            return {};
        // Passed over without a word here; runRouterMode reports the same problem when it reaches
        // this HOST.
        if (hostInputProblem(host))
            continue;
        for (const HostAddress& address : resolveHost(host, query.family).addresses) {
            if (address.scope != 0 || address.address.isLinkLocal())
                return {};
            if (std::find(addresses.begin(), addresses.end(), address.address) == addresses.end())
                addresses.push_back(address.address);
        }
    }
    return addresses;
}

// The rows of the looked-up addresses on each router: the interface of each one's longest route
// from the first walk, then a GET of its row in both neighbour tables and of that interface's
// names; a router where a route or a row is not found walks its tables as without the lookup.
// A router that did not answer the routes is not asked again. Returns whether any router was read.
bool lookUp(const RouterQuery& query, const std::vector<AgentSpec>& agents, const Walks& first,
            const std::vector<std::vector<RouteProbe>>& probes, const std::vector<platform::rtnl::IpAddress>& addresses,
            std::chrono::steady_clock::time_point start, std::vector<AgentTable>& tables)
{
    const std::size_t routers = query.agents.size();
    // One row of one column to ask of one router. gets, asks and tableNames run in parallel, so
    // position g means the same request in all three and in the results.
    struct Get {
        std::size_t router;
        Subtree column;
        std::vector<std::uint32_t> index;
    };
    std::deque<std::vector<std::uint32_t>> oids;  // what the asks point at
    std::vector<Get> gets;
    std::vector<bool> answered(routers, false);
    for (std::size_t a = 0; a < routers; ++a) {
        const AgentWalk& walk = first.agents[a];
        // The results of the route probes follow the fixed subtrees, address by address. With a
        // first IPv4 address at 21 to 86, the second starts at 87, so next has to advance over
        // each probe, failed or not.
        std::size_t next = kSubtreeCount;
        for (std::size_t i = 0; i < addresses.size(); ++i) {
            std::vector<const Column*> walked;
            for (std::size_t p = 0; p < probes[i].size(); ++p, ++next) {
                // One probe that finished is enough, even if it held no route: the router is there
                // and can be walked instead.
                answered[a] = answered[a] || !walk.subtrees[next].failed;
                // A failed probe is passed as null instead of being left out, which keeps walked
                // aligned with probes.
                walked.push_back(walk.subtrees[next].failed ? nullptr : &walk.subtrees[next].values);
            }
            const std::optional<std::uint32_t> ifindex = routeInterface(probes[i], walked);
            // Without a route there is no row to ask for. The count of found addresses below falls
            // short then, and the router's tables are walked.
            if (!ifindex)
                continue;
            const std::vector<std::uint32_t> physical = physicalIndex(*ifindex, addresses[i]);
            const std::vector<std::uint32_t> media = mediaIndex(*ifindex, addresses[i]);
            for (Subtree column : {PhysAddress, PhysType, PhysState})
                gets.push_back({a, column, physical});
            // Empty for IPv6, which ipNetToMediaTable cannot hold.
            if (!media.empty())
                for (Subtree column : {MediaAddress, MediaType})
                    gets.push_back({a, column, media});
            for (Subtree column : {IfName, IfDescr, IfAlias})
                gets.push_back({a, column, {*ifindex}});
        }
    }
    std::vector<Ask> asks;
    std::vector<const char*> tableNames;
    for (const Get& get : gets) {
        std::vector<std::uint32_t>& instance = oids.emplace_back(kSubtrees[get.column].begin(), kSubtrees[get.column].end());
        // The OID is completed before the ask takes its span: an insert afterwards could move the
        // buffer that the span points into.
        instance.insert(instance.end(), get.index.begin(), get.index.end());
        asks.push_back({instance, true});
        tableNames.push_back(kTables[get.column]);
    }
    std::vector<AgentSpec> getters;
    std::vector<std::size_t> owner;  // the router of each getter
    for (std::size_t a = 0; a < routers; ++a) {
        AgentSpec getter = agents[a];
        // The asks of all routers are in one list, so each getter switches on just its own. A
        // router with no ask of its own gets no getter, and owner maps the getters back to router
        // numbers.
        getter.subtrees.assign(asks.size(), 0);
        bool any = false;
        for (std::size_t g = 0; g < gets.size(); ++g)
            if (gets[g].router == a)
                getter.subtrees[g] = any = true;
        if (any) {
            getters.push_back(std::move(getter));
            owner.push_back(a);
        }
    }
    std::vector<bool> walk(routers, false);
    // Starts with the routers that answered but had no route to any of the addresses. One that
    // answered nothing stays false and is left as unread.
    for (std::size_t a = 0; a < routers; ++a)
        walk[a] = answered[a] && std::find(owner.begin(), owner.end(), a) == owner.end();
    bool read = false;
    if (!getters.empty()) {
        const Walks got = walkAgents(getters, asks, remaining(query.timing, start));
        if (!got.problem.empty()) {
            writeMessage(kProgram, got.problem);
            return false;
        }
        for (std::size_t r = 0; r < getters.size(); ++r) {
            const std::size_t a = owner[r];
            tellProblems(getters[r], got.agents[r], tableNames);
            // The rows as a walk would have given them, each under its index.
            AgentWalk rows;
            rows.subtrees.resize(kSubtreeCount);
            bool failed = false;
            for (std::size_t g = 0; g < gets.size(); ++g) {
                if (gets[g].router != a)
                    continue;
                const SubtreeWalk& taken = got.agents[r].subtrees[g];
                failed = failed || taken.failed;
                for (Varbind value : taken.values) {
                    value.index = gets[g].index;
                    rows.subtrees[gets[g].column].values.push_back(std::move(value));
                }
            }
            tables[a] = routerTable(agents[a], rows, false);
            // Replaces what routerTable worked out, since the rows put together here carry no
            // failures of their own. One failed GET makes the router unread, though the rows it
            // did give stay in the table.
            tables[a].read = !failed;
            read = read || !failed;
            // Each address needs its row; one that a route leads to but no row holds is walked for.
            std::size_t found = 0;
            for (const platform::rtnl::IpAddress& address : addresses)
                found += std::any_of(tables[a].entries.begin(), tables[a].entries.end(),
                                     [&](const RouterEntry& entry) { return entry.key.address == address; });
            // With two addresses and a row for one of them, the tables are walked for the other.
            // After a failed GET they are not: the problem has been told, and a walk would wait on
            // the same router again.
            walk[a] = !failed && found < addresses.size();
        }
    }
    std::vector<AgentSpec> walkers;
    std::vector<std::size_t> walked;
    for (std::size_t a = 0; a < routers; ++a)
        if (walk[a]) {
            AgentSpec walker = agents[a];
            walker.subtrees = wanted(kRouterSubtrees, kSubtreeCount);
            walkers.push_back(std::move(walker));
            walked.push_back(a);
        }
    if (walkers.empty())
        return read;
    const Walks full = walkAgents(walkers, fixedAsks(), remaining(query.timing, start));
    if (!full.problem.empty()) {
        writeMessage(kProgram, full.problem);
        return read;
    }
    for (std::size_t w = 0; w < walkers.size(); ++w) {
        tellProblems(walkers[w], full.agents[w]);
        // The walked table takes the place of what the GETs gave, so no entry appears twice.
        tables[walked[w]] = routerTable(walkers[w], full.agents[w]);
        read = read || tables[walked[w]].read;
    }
    return read;
}

// Whether a walk can start: the module loads and no configuration file gives a secret away.
bool ready()
{
    std::string unloaded;
    // Without folders the module could not be loaded, and unloaded says why. Both checks come
    // before any agent is asked, so no credential from an exposed file goes out.
    const std::optional<std::vector<std::string>> folders = configurationFolders(unloaded);
    if (!folders) {
        writeMessage(kProgram, unloaded);
        return false;
    }
    if (std::optional<std::string> exposed = exposedSecret(*folders, kProgram)) {
        writeMessage(kProgram, *exposed);
        return false;
    }
    return true;
}

}  // namespace

int runRouterMode(const RouterQuery& query, VendorRegistry* vendors, OutputBuffer& out)
{
    if (!ready())
        return kFailure;
    AgentSettings settings;
    // No path means that there is no settings file to read, which is fine; a file with a problem
    // ends the run before anything is sent.
    if (const std::string path = agentSettingsPath(); !path.empty())
        if (std::optional<std::string> problem = readAgentSettings(path, settings)) {
            writeMessage(kProgram, *problem);
            return kFailure;
        }
    const std::size_t routers = query.agents.size();
    const std::vector<platform::rtnl::IpAddress> lookups = lookupAddresses(query);
    // The fixed subtrees, then the routes to each address looked up, each prefix length's bounded.
    std::vector<Ask> asks = fixedAsks();
    std::vector<const char*> tableNames(kTables.begin(), kTables.end());
    std::vector<std::vector<RouteProbe>> probes;
    for (const platform::rtnl::IpAddress& address : lookups)
        probes.push_back(routeProbes(address));
    // Flattened address by address in probe order, which is the order in which lookUp counts
    // through the results. The asks point into probes, so probes has to stay as it is until the
    // walk is done.
    for (const std::vector<RouteProbe>& routes : probes)
        for (const RouteProbe& probe : routes) {
            asks.push_back({probe.oid, false, 1});
            tableNames.push_back(std::equal(oid::kIpCidrRouteIfIndex.begin(), oid::kIpCidrRouteIfIndex.end(), probe.oid.begin())
                                     ? "ipCidrRouteTable" : "inetCidrRouteTable");
        }
    std::vector<std::uint8_t> routeAsks(asks.size());
    // With addresses to look up, a router's first walk asks for routes alone; the fixed columns
    // before them stay 0.
    std::fill(routeAsks.begin() + kSubtreeCount, routeAsks.end(), 1);

    std::vector<AgentSpec> agents;
    // Routers before switches: the results, tables and switchTables are all told apart by this
    // order.
    for (AgentSpec agent : query.agents) {
        agent.subtrees = lookups.empty() ? wanted(kRouterSubtrees, asks.size()) : routeAsks;
        applyAgentSettings(settings, agent);
        agents.push_back(std::move(agent));
    }
    for (AgentSpec agent : query.switches) {
        agent.subtrees = wanted(kSwitchSubtrees | (query.perVlan ? kVlanListSubtrees : 0), asks.size());
        applyAgentSettings(settings, agent);
        agents.push_back(std::move(agent));
    }
    // Taken before the first walk, so that the later walks in lookUp and addVlanEntries share its
    // deadline instead of each getting a new one.
    const auto start = std::chrono::steady_clock::now();
    Walks walks = walkAgents(agents, asks, query.timing);
    if (!walks.problem.empty()) {
        writeMessage(kProgram, walks.problem);
        return kFailure;
    }
    std::vector<AgentTable> tables(routers);
    std::vector<SwitchTable> switchTables;
    bool anyRead = false;
    for (std::size_t a = 0; a < agents.size(); ++a) {
        tellProblems(agents[a], walks.agents[a], tableNames);
        if (a < routers) {
            // With a lookup the neighbour columns were not asked for in this walk, and lookUp
            // fills the routers' tables afterwards.
            if (lookups.empty()) {
                tables[a] = routerTable(agents[a], walks.agents[a]);
                anyRead = anyRead || tables[a].read;
            }
        } else {
            bool read = false;
            switchTables.push_back(switchTable(agents[a], walks.agents[a], read));
            anyRead = anyRead || read;
        }
    }
    // lookUp stands left of the || so that it runs in any case; the other way round, a switch
    // already read would skip it and leave the routers' tables empty.
    if (!lookups.empty())
        anyRead = lookUp(query, agents, walks, probes, lookups, start, tables) || anyRead;
    // Has to come before locateMacs, so that the entries of the VLANs take part in finding the
    // ports.
    if (query.perVlan)
        addVlanEntries(query, agents, walks, start, switchTables);
    // Frees the raw columns, which can be large; what is needed from them is in the tables by now.
    walks = {};
    const MacLocations locations = locateMacs(switchTables, query.uplinkMacs);

    Writer writer(query.format, vendors, query.switches, switchTables, locations, out);
    int status = kFound;
    // Writes the router entries wanted; whether any was, and whether one of them holds a MAC.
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
    // With switches alone: the MACs they learned that are wanted, once each, in the order found.
    const auto learned = [&](const auto& wanted, const std::string* host) {
        bool any = false;
        // A MAC is often learned by several switches along its path. It is written at its first
        // sighting, and its port comes from locations, not from the table in which it was met.
        std::unordered_set<std::string> done;
        for (const SwitchTable& table : switchTables)
            for (const FdbEntry& entry : table.entries)
                if (wanted(entry.mac) && done.insert(macKey(entry.mac)).second) {
                    writer.learned(entry.mac, host);
                    any = true;
                }
        return any;
    };
    // A listing without HOSTs keeps the status kFound even when nothing is written, since no named
    // HOST can be missing.
    if (query.hosts.empty()) {
        if (routers != 0)
            each([](const RouterEntry&) { return true; }, nullptr, nullptr);
        else
            learned([](const platform::rtnl::MacAddress&) { return true; }, nullptr);
    }
    for (const std::string& host : query.hosts) {
        const std::optional<std::string> none;
        if (const std::optional<MacInput> mac = parseMacInput(host)) {
            // With routers given, their entries answer for a MAC, and the switches only add the
            // port. The switches' own learned MACs are searched when there is no router.
            const bool found = routers != 0
                                   ? each([&](const RouterEntry& entry) { return holds(entry.mac, *mac); }, &host, nullptr).first
                                   : learned([&](const platform::rtnl::MacAddress& held) { return holds(held, *mac); }, &host);
            if (!found) {
                writer.missing(host, none, nullptr,
                               routers != 0 ? "no agent's table holds this MAC address"
                                            : "no switch has learned this MAC address");
                status = std::max(status, kMissing);
            }
            continue;
        }
        // The forwarding tables of switches hold MACs and no IP addresses, so nothing here could
        // match a name or an address.
        if (routers == 0) {
            writeMessage(kProgram, host, "a host name or address needs --router, whose table gives its MAC");
            status = std::max(status, kMissing);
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
        // Each address of a HOST is judged by itself: with two addresses and one entry found,
        // there is a row for each and the status becomes kMissing.
        for (const HostAddress& address : resolution.addresses) {
            const std::optional<std::string> name = query.names ? reverseName(address) : none;
            const auto [written, withMac]
                = each([&](const RouterEntry& entry) { return entry.key.address == address.address; }, &host, &name);
            if (!written)
                writer.missing(host, name, &address.address, "no entry in the agents' tables");
            // An entry without a MAC is still written, but it counts as missing in the status,
            // because it does not answer which device has the address.
            if (!withMac)
                status = std::max(status, kMissing);
        }
    }
    writer.finish();
    // One agent read to the end is enough to keep the status of the HOSTs. With none read, a
    // missing entry would prove nothing, and the run counts as failed.
    return anyRead ? status : kFailure;
}

}  // namespace cli::snmp
