// The core against the kernel in namespaces the test makes, compared with what iproute2 reads there.
#include "platform/rtnl/route_socket.h"
#include "tests/support/net/test_namespace.h"

#include <gtest/gtest.h>
#include <linux/if.h>
#include <linux/if_arp.h>
#include <linux/neighbour.h>
#include <linux/rtnetlink.h>
#include <netinet/in.h>
#include <rapidjson/document.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace platform::rtnl {
namespace {

using qntest::InNamespace;
using qntest::TestNamespace;

// Builds network configurations in test namespaces, reads them through RouteSocket and through the
// ip command, and compares the two. Both readings become the same sorted row types, with interface
// indexes turned into names by linkNames, so order and numbering do not matter and a mismatch
// prints as text. expectSameAsIp puts a dump between two ip readings and retries until those
// agree. A test configures its namespace first and then opens the socket inside it. Details that
// ip does not print are checked on the core's records directly.
class RtnlKernelTest : public ::testing::Test {
protected:
    void SetUp() override { qntest::requireNamespaces(); }
};

// Returns an array in every case, an empty one for text that does not parse or holds something
// else, because callers go straight to GetArray(), which requires one. Only a parse error fails
// the test here.
rapidjson::Document parseJson(const std::string& text)
{
    rapidjson::Document document;
    document.Parse(text.c_str());
    EXPECT_FALSE(document.HasParseError()) << "ip printed no JSON: " << text;
    if (document.HasParseError() || !document.IsArray())
        document.SetArray();
    return document;
}

// A missing member and one that is no string both read as empty text. That is also what the core's
// side is expected to give for a part a record lacks, such as a gateway.
std::string member(const rapidjson::Value& object, const char* name)
{
    const auto found = object.FindMember(name);
    return found != object.MemberEnd() && found->value.IsString() ? found->value.GetString() : "";
}

// Looks at presence alone, so a flag that ip prints as a key with a null value still counts.
bool has(const rapidjson::Value& object, const char* name)
{
    return object.FindMember(name) != object.MemberEnd();
}

// Gives 0 for a missing member as well, so a caller cannot tell that from a real zero.
std::uint64_t number(const rapidjson::Value& object, const char* name)
{
    const auto found = object.FindMember(name);
    return found != object.MemberEnd() && found->value.IsUint64() ? found->value.GetUint64() : 0;
}

// An item that is no string becomes "?" instead of being dropped, so the list keeps its length and
// differs visibly from the core's.
std::vector<std::string> strings(const rapidjson::Value& object, const char* name)
{
    std::vector<std::string> out;
    const auto found = object.FindMember(name);
    if (found != object.MemberEnd() && found->value.IsArray()) {
        for (const auto& item : found->value.GetArray())
            out.emplace_back(item.IsString() ? item.GetString() : "?");
    }
    return out;
}

// The core's socket in the namespace; the socket stays in the namespace it was opened in.
std::unique_ptr<RouteSocket> openIn(const TestNamespace& ns)
{
    // Declared first, so that it is still alive while open() runs.
    InNamespace inside(ns);
    auto socket = std::make_unique<RouteSocket>();
    // ADD_FAILURE does not leave the function, hence the explicit null. Callers must stop on it
    // with ASSERT_TRUE before they use the socket.
    if (const auto error = socket->open()) {
        ADD_FAILURE() << describe(*error);
        return nullptr;
    }
    return socket;
}

// Kernel records carry an interface index where ip prints a name; this map joins the two. It is a
// snapshot, so a link made later is not in it.
std::map<std::uint32_t, std::string> linkNames(RouteSocket& socket)
{
    std::vector<Link> links;
    const auto error = socket.dumpLinks(links);
    // gtest evaluates the streamed text only when the check fails, so *error is read only when an
    // error is there.
    EXPECT_FALSE(error.has_value()) << describe(*error);
    std::map<std::uint32_t, std::string> names;
    for (const Link& link : links)
        names[link.index] = link.name;
    return names;
}

// Compares the core's reading with ip's once ip reads the same twice around it: tables that the
// kernel still fills on its own (IPv6 multicast neighbours, link-local addresses) settle first.
template <typename Rows>
void expectSameAsIp(const std::function<Rows()>& fromIp, const std::function<Rows()>& fromCore)
{
    // At most 20 rounds with 250 ms between them, about 5 seconds plus the time of the commands
    // themselves.
    for (int attempt = 0; attempt < 20; ++attempt) {
        const Rows before = fromIp();
        const Rows core = fromCore();
        const Rows after = fromIp();
        // Only a disagreement between ip's own two readings leads to another round. Once they
        // agree, a differing core reading fails at once and is not retried, so a real mismatch
        // cannot hide behind the loop.
        if (before == after) {
            // Two empty readings also agree, for instance when parseJson fell back to an empty
            // array, and would prove nothing.
            EXPECT_FALSE(before.empty()) << "ip read nothing to compare with";
            EXPECT_EQ(core, before);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    ADD_FAILURE() << "ip never read the same table twice in a row";
}

// ---- neighbours

// ip's names of the state bits, in its order.
std::vector<std::string> stateNames(std::uint16_t state)
{
    static const std::pair<std::uint16_t, const char*> names[] = {
        {NUD_INCOMPLETE, "INCOMPLETE"}, {NUD_REACHABLE, "REACHABLE"}, {NUD_STALE, "STALE"},
        {NUD_DELAY, "DELAY"},           {NUD_PROBE, "PROBE"},         {NUD_FAILED, "FAILED"},
        {NUD_NOARP, "NOARP"},           {NUD_PERMANENT, "PERMANENT"},
    };
    std::vector<std::string> out;
    // Each set bit adds a name, so a state with two bits gives two. The order of the table matters
    // because vectors compare position by position.
    for (const auto& [bit, name] : names) {
        if (state & bit)
            out.emplace_back(name);
    }
    // NUD_NONE is zero and has no bit to find, so it is recognised by the empty list.
    if (out.empty())
        out.emplace_back("NONE");
    return out;
}

// The defaulted comparison supplies both the sort order and equality, member by member from dst
// on. A new member therefore takes part in each comparison and must be filled by all three rowFrom
// functions.
struct NeighbourRow {
    std::string dst;
    std::string dev;
    std::string lladdr;  // empty when none
    std::vector<std::string> state;
    bool router;
    auto operator<=>(const NeighbourRow&) const = default;
};

// gtest finds this overload through the argument's namespace and uses it to print rows when a
// comparison fails.
void PrintTo(const NeighbourRow& row, std::ostream* out)
{
    *out << row.dst << " dev " << row.dev << " lladdr " << row.lladdr << " state";
    for (const auto& s : row.state)
        *out << ' ' << s;
    *out << (row.router ? " router" : "");
}

NeighbourRow rowFromIp(const rapidjson::Value& entry)
{
    return {member(entry, "dst"), member(entry, "dev"), member(entry, "lladdr"), strings(entry, "state"),
            has(entry, "router")};
}

// `ip neigh get` prints no JSON: "10.77.0.11 dev qa0 lladdr 02:00:00:00:00:11 router PERMANENT".
NeighbourRow rowFromIpGet(const std::string& line)
{
    // Words are read as keyword and value pairs, except router, which stands alone. Any other word
    // is taken as a state, so the sample line ends with router set and the state list {PERMANENT}.
    std::istringstream words(line);
    // The braces matter: router has no initializer of its own and would be indeterminate for a
    // line without that word.
    NeighbourRow row{};
    words >> row.dst;
    std::string word;
    while (words >> word) {
        if (word == "dev")
            words >> row.dev;
        else if (word == "lladdr")
            words >> row.lladdr;
        else if (word == "router")
            row.router = true;
        else
            row.state.push_back(word);
    }
    return row;
}

// An index missing from names gives "?" rather than an exception, so the difference from ip shows
// up in the printed rows.
NeighbourRow rowFromCore(const Neighbour& neighbour, const std::map<std::uint32_t, std::string>& names)
{
    const auto name = names.find(neighbour.ifindex);
    return {neighbour.address.text(), name != names.end() ? name->second : "?", neighbour.linkAddress.colonText(),
            stateNames(neighbour.state), neighbour.router()};
}

std::vector<NeighbourRow> neighboursFromIp(const TestNamespace& ns, const std::string& family)
{
    // "nud all" is needed because a plain "neigh show" leaves out NOARP entries, which the core's
    // dump includes.
    const auto document = parseJson(ns.ip(family + " -j neigh show nud all").output);
    std::vector<NeighbourRow> rows;
    for (const auto& entry : document.GetArray())
        rows.push_back(rowFromIp(entry));
    std::sort(rows.begin(), rows.end());
    return rows;
}

std::vector<NeighbourRow> neighboursFromCore(RouteSocket& socket, std::uint8_t family)
{
    // Names are read first on the same socket. An interface that appears between the two dumps
    // shows as "?" in its rows.
    const auto names = linkNames(socket);
    std::vector<Neighbour> neighbours;
    const auto error = socket.dumpNeighbours(family, neighbours);
    EXPECT_FALSE(error.has_value()) << describe(*error);
    std::vector<NeighbourRow> rows;
    for (const Neighbour& neighbour : neighbours)
        rows.push_back(rowFromCore(neighbour, names));
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Sends one datagram to address from inside the namespace: a stale entry then waits in DELAY.
void poke(const TestNamespace& ns, const IpAddress& address)
{
    InNamespace inside(ns);
    const int fd = socket(address.family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    // sockaddr_storage is large and aligned enough for either family. Zeroing it also clears the
    // IPv6 flow information and scope id, which are not set below.
    sockaddr_storage to{};
    socklen_t length = 0;
    if (address.family == AF_INET) {
        auto* v4 = reinterpret_cast<sockaddr_in*>(&to);
        v4->sin_family = AF_INET;
        v4->sin_port = htons(9);
        // The address bytes are in network order already and are copied as they are; only the port
        // needs htons.
        std::memcpy(&v4->sin_addr, address.bytes.data(), 4);
        length = sizeof *v4;
    } else {
        auto* v6 = reinterpret_cast<sockaddr_in6*>(&to);
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(9);
        std::memcpy(&v6->sin6_addr, address.bytes.data(), 16);
        length = sizeof *v6;
    }
    const char byte = 0;
    // EXPECT rather than ASSERT, so a failed send still reaches close(). Nobody has to listen at
    // the other end: sending is enough to make the kernel use the neighbour entry.
    EXPECT_EQ(sendto(fd, &byte, 1, 0, reinterpret_cast<sockaddr*>(&to), length), 1) << std::strerror(errno);
    close(fd);
}

// A namespace whose qa0 holds neighbours of every state, in both families. Timers are long so
// that no entry moves on while the test reads.
struct NeighbourScene {
    TestNamespace ns{"neigh"};
    // address text -> the state it is made to hold
    std::vector<std::pair<std::string, std::string>> expected;

    NeighbourScene()
    {
        // addrgenmode none is set before the links go up, so the kernel adds no link-local
        // addresses of its own. nodad makes the IPv6 address usable at once instead of leaving it
        // tentative. Both ends go up because a veth has carrier only then. The timers, 3600000 ms
        // or one hour, come before any neighbour is added.
        std::vector<std::string> lines = {
            "link set lo up",
            "link add qa0 type veth peer name qb0",
            "link set qa0 addrgenmode none",
            "link set qb0 addrgenmode none",
            "link set qa0 up",
            "link set qb0 up",
            "addr add 10.77.0.1/24 dev qa0",
            "addr add fd00:77::1/64 dev qa0 nodad",
            "ntable change name arp_cache dev qa0 base_reachable 3600000 retrans 3600000 delay_probe 3600000",
            "ntable change name ndisc_cache dev qa0 base_reachable 3600000 retrans 3600000 delay_probe 3600000",
        };
        // The first word is what ip is told, the second what must be read back. Apart from letter
        // case they differ in one pair: that entry is added as stale and brought to DELAY by
        // poke().
        const std::pair<const char*, const char*> states[] = {
            {"permanent", "PERMANENT"}, {"noarp", "NOARP"},   {"reachable", "REACHABLE"}, {"stale", "STALE"},
            {"stale", "DELAY"},         {"probe", "PROBE"},   {"failed", "FAILED"},       {"incomplete", "INCOMPLETE"},
        };
        int host = 10;
        for (const auto& [nud, state] : states) {
            ++host;
            for (const std::string prefix : {"10.77.0.", "fd00:77::"}) {
                const std::string address = prefix + std::to_string(host);
                const std::string mac = "02:00:00:00:00:" + std::to_string(host);
                // Incomplete and failed entries have no resolved link address, so none is given
                // and their rows carry an empty lladdr.
                const bool withMac = std::string(nud) != "incomplete" && std::string(nud) != "failed";
                // Only host 11 is marked as a router, so each family has entries with and without
                // the flag.
                lines.push_back("neigh replace " + address + (withMac ? " lladdr " + mac : "") + " dev qa0 nud " + nud +
                                (host == 11 ? " router" : ""));
                expected.emplace_back(address, state);
            }
        }
        // The batch follows the order of lines: qa0, its addresses and its timers have to exist
        // before the neighbour commands name the device.
        ns.ipBatch(lines);
        // Host 15 is the fifth pair, added as stale and expected in DELAY. The datagrams must
        // follow the batch, since without the entry they would start an ordinary resolution
        // instead.
        for (const char* address : {"10.77.0.15", "fd00:77::15"})
            poke(ns, *IpAddress::parse(address));
    }
};

TEST_F(RtnlKernelTest, NeighboursOfEveryStateMatchIp)
{
    NeighbourScene scene;
    auto socket = openIn(scene.ns);
    ASSERT_TRUE(socket);

    // Every state is really there, as ip sees it.
    const auto fromIp = neighboursFromIp(scene.ns, "");
    for (const auto& [address, state] : scene.expected) {
        const auto row = std::find_if(fromIp.begin(), fromIp.end(), [&dst = address](const NeighbourRow& r) { return r.dst == dst; });
        // Must be fatal, because row is dereferenced next.
        ASSERT_NE(row, fromIp.end()) << address;
        // Compares with a list of one, so an entry that held a second state as well would fail.
        EXPECT_EQ(row->state, std::vector<std::string>{state}) << address;
    }

    // Without an option ip lists both families, as AF_UNSPEC asks of the core. The other two rows
    // test the family filter.
    const struct {
        const char* ipOption;
        std::uint8_t family;
    } families[] = {{"", AF_UNSPEC}, {"-4", AF_INET}, {"-6", AF_INET6}};
    for (const auto& family : families) {
        SCOPED_TRACE(family.ipOption);
        // Rows is spelled out because it cannot be deduced from a lambda that still has to be
        // converted to std::function.
        expectSameAsIp<std::vector<NeighbourRow>>([&] { return neighboursFromIp(scene.ns, family.ipOption); },
                                                  [&] { return neighboursFromCore(*socket, family.family); });
    }
}

TEST_F(RtnlKernelTest, VisitorSeesTheDumpOneByOne)
{
    NeighbourScene scene;
    auto socket = openIn(scene.ns);
    ASSERT_TRUE(socket);

    // restart() drops what was taken so far, so a dump that has to begin again leaves no
    // duplicates behind. The test expects one call for a dump that runs through undisturbed, which
    // means it is called for the first attempt too.
    struct Counting final : NeighbourVisitor {
        void restart() override { ++restarts, addresses.clear(); }
        void take(const Neighbour& neighbour) override { addresses.push_back(neighbour.address.text()); }
        int restarts = 0;
        std::vector<std::string> addresses;
    } visitor;
    const auto error = socket->dumpNeighbours(AF_INET, visitor);
    ASSERT_FALSE(error.has_value()) << describe(*error);
    EXPECT_EQ(visitor.restarts, 1);
    std::vector<std::string> fromIp;
    for (const NeighbourRow& row : neighboursFromIp(scene.ns, "-4"))
        fromIp.push_back(row.dst);
    // Only the visitor's list needs sorting, as it comes in the kernel's order. The ip rows are
    // sorted by dst, their first member, so fromIp is in order already.
    std::sort(visitor.addresses.begin(), visitor.addresses.end());
    EXPECT_EQ(visitor.addresses, fromIp);
}

TEST_F(RtnlKernelTest, SingleGetMatchesIpNeighGet)
{
    NeighbourScene scene;
    auto socket = openIn(scene.ns);
    ASSERT_TRUE(socket);
    const auto names = linkNames(*socket);
    // 0 can stand for "not found" because the kernel numbers interfaces from 1.
    std::uint32_t qa0 = 0;
    for (const auto& [index, name] : names) {
        if (name == "qa0")
            qa0 = index;
    }
    ASSERT_NE(qa0, 0u);

    for (const auto& [address, state] : scene.expected) {
        SCOPED_TRACE(address);
        const auto fromIp = rowFromIpGet(scene.ns.ip("neigh get " + address + " dev qa0").output);
        std::optional<Neighbour> neighbour;
        const auto error = socket->getNeighbour(*IpAddress::parse(address), qa0, neighbour);
        ASSERT_FALSE(error.has_value()) << describe(*error);
        ASSERT_TRUE(neighbour.has_value());
        EXPECT_EQ(rowFromCore(*neighbour, names), fromIp);
        // Checks ip's answer against the scene as well, so two readings that agree on an entry in
        // the wrong state still fail.
        EXPECT_EQ(fromIp.state, std::vector<std::string>{state});
    }

    // No such entry: ip fails, the core finds nothing and reports nothing.
    for (const char* absent : {"10.77.0.99", "fd00:77::99"}) {
        SCOPED_TRACE(absent);
        // A nonzero status is the expected result here. 2>&1 puts ip's message into the output
        // that a failure would print.
        const auto ip = qntest::run("ip -n " + scene.ns.name() + " neigh get " + absent + " dev qa0 2>&1");
        EXPECT_NE(ip.status, 0) << ip.output;
        std::optional<Neighbour> neighbour;
        // A missing entry leaves both results empty. A caller learns of it from neighbour, not
        // from the error.
        const auto error = socket->getNeighbour(*IpAddress::parse(absent), qa0, neighbour);
        EXPECT_FALSE(error.has_value()) << describe(*error);
        EXPECT_FALSE(neighbour.has_value());
    }

    // An interface the namespace does not have is the kernel's refusal, not "not found".
    std::optional<Neighbour> neighbour;
    const auto error = socket->getNeighbour(*IpAddress::parse("10.77.0.11"), 999, neighbour);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->failure, NetlinkFailure::Reply);
    EXPECT_FALSE(neighbour.has_value());
}

// ---- routes

TEST_F(RtnlKernelTest, RouteGetMatchesIpRouteGet)
{
    TestNamespace ns{"route"};
    // Gives three kinds of destination: on the link through the /24 and /64, behind a gateway, and
    // the namespace's own addresses. There is no default route, and the unreachable addresses at
    // the end depend on that; adding one would make them resolve.
    ns.ipBatch({
        "link set lo up",
        "link add qa0 type veth peer name qb0",
        "link set qa0 up",
        "link set qb0 up",
        "addr add 10.77.0.1/24 dev qa0",
        "addr add fd00:77::1/64 dev qa0 nodad",
        "route add 10.88.0.0/16 via 10.77.0.254",
        "route add fd00:88::/32 via fd00:77::fe",
    });
    auto socket = openIn(ns);
    ASSERT_TRUE(socket);
    const auto names = linkNames(*socket);

    const struct {
        const char* address;
        bool direct;
        bool local;
    } cases[] = {
        {"10.77.0.5", true, false},  {"10.88.1.1", false, false}, {"10.77.0.1", true, true},
        {"fd00:77::5", true, false}, {"fd00:88::1", false, false}, {"fd00:77::1", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        const auto fromIp = parseJson(ns.ip(std::string("-j route get ") + c.address).output);
        // Fatal, since element 0 is taken next and an empty array has none.
        ASSERT_EQ(fromIp.GetArray().Size(), 1u);
        const auto& expected = fromIp.GetArray()[0];
        std::optional<Route> route;
        const auto error = socket->getRoute(*IpAddress::parse(c.address), route);
        ASSERT_FALSE(error.has_value()) << describe(*error);
        ASSERT_TRUE(route.has_value());
        EXPECT_EQ(route->destination.text(), member(expected, "dst"));
        EXPECT_EQ(names.at(route->outputIfindex), member(expected, "dev"));
        // For a destination on the link ip prints no gateway, so member() gives empty text, which
        // must equal the text of an unset address.
        EXPECT_EQ(route->gateway.text(), member(expected, "gateway"));
        EXPECT_EQ(route->preferredSource.text(), member(expected, "prefsrc"));
        // A missing type reads as empty text and so counts as not local.
        EXPECT_EQ(route->local(), member(expected, "type") == "local");
        // Compared with the table alone, since it is no single member of ip's output. local is
        // checked both against ip and against the table.
        EXPECT_EQ(route->direct(), c.direct);
        EXPECT_EQ(route->local(), c.local);
    }

    for (const char* unreachable : {"10.99.0.1", "fd00:99::1"}) {
        SCOPED_TRACE(unreachable);
        const auto ip = qntest::run("ip -n " + ns.name() + " route get " + unreachable + " 2>&1");
        EXPECT_NE(ip.status, 0) << ip.output;
        std::optional<Route> route;
        const auto error = socket->getRoute(*IpAddress::parse(unreachable), route);
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->failure, NetlinkFailure::Reply);
        EXPECT_EQ(error->err, ENETUNREACH) << describe(*error);
        EXPECT_FALSE(route.has_value());
    }
}

TEST_F(RtnlKernelTest, RouteDumpHoldsEveryTableWithItsPrefix)
{
    TestNamespace ns{"routes"};
    ns.ipBatch({
        "link set lo up",
        "link add qa0 type veth peer name qb0",
        "link set qa0 up",
        "link set qb0 up",
        "addr add 10.77.0.1/24 dev qa0",
        "route add 10.77.0.128/25 via 10.77.0.254",
        "route add 10.66.0.0/16 dev qa0 table 1000",
    });
    auto socket = openIn(ns);
    ASSERT_TRUE(socket);
    std::vector<Route> routes;
    const auto error = socket->dumpRoutes(AF_INET, routes);
    ASSERT_FALSE(error.has_value()) << describe(*error);
    // All four properties have to meet in one record; finding them spread over several routes is
    // not enough.
    const auto holds = [&](const char* network, unsigned prefix, std::uint32_t table, bool direct) {
        return std::any_of(routes.begin(), routes.end(), [&](const Route& r) {
            return r.destination.text() == network && r.prefixLength == prefix && r.table == table
                   && r.direct() == direct;
        });
    };
    EXPECT_TRUE(holds("10.77.0.0", 24, RT_TABLE_MAIN, true));
    EXPECT_TRUE(holds("10.77.0.128", 25, RT_TABLE_MAIN, false));
    // 1000 does not fit in the 8-bit table field of the route header, so reading that field alone
    // would miss this route.
    EXPECT_TRUE(holds("10.66.0.0", 16, 1000, true)) << "a table above 255 comes from RTA_TABLE";
    EXPECT_TRUE(holds("10.77.0.1", 32, RT_TABLE_LOCAL, true));
    EXPECT_TRUE(std::all_of(routes.begin(), routes.end(), [](const Route& r) { return r.destination.family != AF_INET6; }));
}

TEST_F(RtnlKernelTest, NeighbourTableThresholdsMatchIpNtable)
{
    TestNamespace ns{"ntable"};
    // The permanent neighbour guarantees that at least one entry can be counted.
    ns.ipBatch({
        "link set lo up",
        "link add qa0 type veth peer name qb0",
        "link set qa0 up",
        "addr add 10.77.0.1/24 dev qa0",
        "neigh add 10.77.0.5 lladdr 02:00:00:00:00:05 dev qa0 nud permanent",
    });
    auto socket = openIn(ns);
    ASSERT_TRUE(socket);
    std::vector<NeighbourTable> tables;
    const auto error = socket->dumpNeighbourTables(AF_INET, tables);
    ASSERT_FALSE(error.has_value()) << describe(*error);
    ASSERT_EQ(tables.size(), 1u) << "one table; the interfaces' parameters carry no thresholds";
    EXPECT_EQ(tables[0].name, "arp_cache");
    EXPECT_EQ(tables[0].family, AF_INET);
    // The thresholds as ip shows them in the same namespace; the count holds this namespace's entry.
    const std::string shown = ns.ip("ntable show name arp_cache").output;
    // The space after thresh3 closes the number. Without it a reading of 1024 would also match a
    // shown 10240.
    EXPECT_NE(shown.find("thresh1 " + std::to_string(tables[0].thresh1) + " thresh2 " + std::to_string(tables[0].thresh2)
                         + " thresh3 " + std::to_string(tables[0].thresh3) + " "),
              std::string::npos)
        << shown;
    // A lower bound only, because the kernel keeps one ARP table for all namespaces and its count
    // includes the entries of the others.
    EXPECT_GE(tables[0].entries, 1u);
}

// ---- links

std::string operStateName(std::uint8_t state)
{
    // The position is the kernel's IF_OPER value, so the order must not change: 6 gives UP, and 7
    // or more gives "?".
    static const char* const names[] = {"UNKNOWN", "NOTPRESENT", "DOWN", "LOWERLAYERDOWN", "TESTING", "DORMANT", "UP"};
    return state < std::size(names) ? names[state] : "?";
}

std::string linkTypeName(std::uint16_t type)
{
    // Only the types that these scenes create have names here. Any other becomes a bare number,
    // which would not match ip's word, so a scene with a new link type needs a case.
    switch (type) {
    case ARPHRD_ETHER:
        return "ether";
    case ARPHRD_LOOPBACK:
        return "loopback";
    default:
        return std::to_string(type);
    }
}

// index and mtu are 64 bits wide to take what number() returns without narrowing. Sorting goes by
// index first.
struct LinkRow {
    std::uint64_t index;
    std::string name;
    std::string type;
    std::string address;
    std::string permanentAddress;  // only where it differs from the address: ip prints it so
    std::uint64_t mtu;
    std::string operState;
    bool up;
    std::string kind;
    auto operator<=>(const LinkRow&) const = default;
};

void PrintTo(const LinkRow& row, std::ostream* out)
{
    *out << row.index << ' ' << row.name << ' ' << row.type << ' ' << row.address << " perm " << row.permanentAddress
         << " mtu " << row.mtu << ' ' << row.operState << (row.up ? " up " : " down ") << row.kind;
}

std::vector<LinkRow> linksFromIp(const TestNamespace& ns)
{
    // -d makes ip print linkinfo, where the kind is found; without it every kind would read as
    // empty.
    const auto document = parseJson(ns.ip("-d -j link show").output);
    std::vector<LinkRow> rows;
    for (const auto& link : document.GetArray()) {
        const auto flags = strings(link, "flags");
        std::string kind;
        // A link without linkinfo, such as lo, keeps an empty kind.
        if (const auto info = link.FindMember("linkinfo"); info != link.MemberEnd() && info->value.IsObject())
            kind = member(info->value, "info_kind");
        // up is the administrative flag and operstate what the link has reached. They can differ,
        // for example on a link that is set up but has no carrier.
        rows.push_back({number(link, "ifindex"), member(link, "ifname"), member(link, "link_type"),
                        member(link, "address"), member(link, "permaddr"), number(link, "mtu"),
                        member(link, "operstate"), std::find(flags.begin(), flags.end(), "UP") != flags.end(), kind});
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

std::vector<LinkRow> linksFromCore(RouteSocket& socket, std::vector<Link>* keep = nullptr)
{
    std::vector<Link> links;
    const auto error = socket.dumpLinks(links);
    EXPECT_FALSE(error.has_value()) << describe(*error);
    std::vector<LinkRow> rows;
    for (const Link& link : links) {
        const std::string permanent = link.permanentAddress == link.address ? "" : link.permanentAddress.colonText();
        rows.push_back({link.index, link.name, linkTypeName(link.type), link.address.colonText(), permanent, link.mtu,
                        operStateName(link.operState), (link.flags & IFF_UP) != 0, link.kind});
    }
    std::sort(rows.begin(), rows.end());
    // Moved out only after the rows have been built from the records. Callers that need just the
    // rows pass nothing.
    if (keep)
        *keep = std::move(links);
    return rows;
}

TEST_F(RtnlKernelTest, LinksMatchIpLinkShow)
{
    TestNamespace ns{"link"};
    // qa0 gets a fixed address and MTU for the exact checks below. The bridge adds a second kind,
    // and the pair left down makes both values of up appear in the rows.
    ns.ipBatch({
        "link set lo up",
        "link add qa0 type veth peer name qb0",
        "link set qa0 address 02:1a:0b:ff:00:7e mtu 1400",
        "link add qbr0 type bridge",
        "link set qb0 master qbr0",
        "link set qa0 up",
        "link set qb0 up",
        "link set qbr0 up",
        "link add qc0 type veth peer name qd0",  // down, and so without carrier
    });
    auto socket = openIn(ns);
    ASSERT_TRUE(socket);
    std::vector<Link> links;
    // links is overwritten in each round, so afterwards it holds the records of the last reading,
    // the one that was compared.
    expectSameAsIp<std::vector<LinkRow>>([&] { return linksFromIp(ns); }, [&] { return linksFromCore(*socket, &links); });

    // What the comparison cannot show: the records themselves.
    const auto qa0 = std::find_if(links.begin(), links.end(), [](const Link& l) { return l.name == "qa0"; });
    ASSERT_NE(qa0, links.end());
    // Each byte keeps two lower-case digits, so 0x0b shows as 0b and zero as 00.
    EXPECT_EQ(qa0->address.dialogText(), "02 - 1a - 0b - ff - 00 - 7e");
    EXPECT_TRUE(qa0->hasAddress);
    EXPECT_EQ(qa0->mtu, 1400u);
    EXPECT_EQ(qa0->kind, "veth");
    EXPECT_FALSE(qa0->wireless) << "no phy80211 for a veth";
    // No virtual link of these kinds has a permanent address; the kernel reports none for them.
    for (const Link& link : links)
        EXPECT_TRUE(link.permanentAddress.empty() || link.permanentAddress == link.address) << link.name;
    const auto lo = std::find_if(links.begin(), links.end(), [](const Link& l) { return l.name == "lo"; });
    ASSERT_NE(lo, links.end());
    EXPECT_EQ(lo->type, ARPHRD_LOOPBACK);
    EXPECT_FALSE(lo->wireless);
}

// ---- addresses

std::string scopeName(std::uint8_t scope)
{
    // These are ip's words, and RT_SCOPE_UNIVERSE is the one whose name differs: ip prints it as
    // global.
    switch (scope) {
    case RT_SCOPE_UNIVERSE:
        return "global";
    case RT_SCOPE_SITE:
        return "site";
    case RT_SCOPE_LINK:
        return "link";
    case RT_SCOPE_HOST:
        return "host";
    default:
        return std::to_string(scope);
    }
}

// ip nests addresses under their link; the row repeats the device instead, so both sides are flat
// lists. label stays empty for IPv6, whose addresses have none.
struct AddressRow {
    std::string dev;
    std::string family;
    std::string local;
    std::uint64_t prefixLength;
    std::string scope;
    std::string label;
    auto operator<=>(const AddressRow&) const = default;
};

void PrintTo(const AddressRow& row, std::ostream* out)
{
    *out << row.dev << ' ' << row.family << ' ' << row.local << '/' << row.prefixLength << " scope " << row.scope
         << " label " << row.label;
}

std::vector<AddressRow> addressesFromIp(const TestNamespace& ns, const std::string& family)
{
    const auto document = parseJson(ns.ip(family + " -j addr show").output);
    std::vector<AddressRow> rows;
    for (const auto& link : document.GetArray()) {
        const auto info = link.FindMember("addr_info");
        if (info == link.MemberEnd() || !info->value.IsArray())
            continue;
        for (const auto& address : info->value.GetArray()) {
            // IsObject has to come first, as the lookup in has() requires an object.
            if (!address.IsObject() || !has(address, "local"))
                continue;  // ip prints an empty object for a link that has none of the family
            rows.push_back({member(link, "ifname"), member(address, "family"), member(address, "local"),
                            number(address, "prefixlen"), member(address, "scope"), member(address, "label")});
        }
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

std::vector<AddressRow> addressesFromCore(RouteSocket& socket, std::uint8_t family)
{
    const auto names = linkNames(socket);
    std::vector<InterfaceAddress> addresses;
    const auto error = socket.dumpAddresses(family, addresses);
    EXPECT_FALSE(error.has_value()) << describe(*error);
    std::vector<AddressRow> rows;
    for (const InterfaceAddress& address : addresses) {
        const auto name = names.find(address.ifindex);
        // The family word comes from the address, not from the argument, because AF_UNSPEC brings
        // both kinds in one dump.
        rows.push_back({name != names.end() ? name->second : "?", address.address.family == AF_INET ? "inet" : "inet6",
                        address.address.text(), address.prefixLength, scopeName(address.scope), address.label});
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

TEST_F(RtnlKernelTest, AddressesMatchIpAddr)
{
    TestNamespace ns{"addr"};
    // Covers a labelled address, one with a peer, one of link scope and a /128. qb0 has no IPv4
    // address, and addrgenmode is left alone, so the kernel may still add link-local addresses
    // while the comparison runs.
    ns.ipBatch({
        "link set lo up",
        "link add qa0 type veth peer name qb0",
        "link set qa0 up",
        "link set qb0 up",
        "addr add 10.77.0.1/24 dev qa0",
        "addr add 10.77.1.1/16 dev qa0 label qa0:1",
        "addr add 10.66.0.1 peer 10.66.0.2/32 dev qa0",
        "addr add 10.55.0.1/8 dev qa0 scope link",
        "addr add fd00:77::1/64 dev qa0 nodad",
        "addr add fd00:78::1/128 dev qb0 nodad",
    });
    auto socket = openIn(ns);
    ASSERT_TRUE(socket);
    const struct {
        const char* ipOption;
        std::uint8_t family;
    } families[] = {{"", AF_UNSPEC}, {"-4", AF_INET}, {"-6", AF_INET6}};
    for (const auto& family : families) {
        SCOPED_TRACE(family.ipOption);
        expectSameAsIp<std::vector<AddressRow>>([&] { return addressesFromIp(ns, family.ipOption); },
                                                [&] { return addressesFromCore(*socket, family.family); });
    }
    // The peer address takes this machine's end, not the peer's.
    const auto rows = addressesFromCore(*socket, AF_INET);
    EXPECT_NE(std::find_if(rows.begin(), rows.end(), [](const AddressRow& r) { return r.local == "10.66.0.1"; }),
              rows.end());
}

}  // namespace
}  // namespace platform::rtnl
