// The built module against the kernel, inside namespaces that each test creates and removes.
#include "platform/iphlpapi/iphlpapi.h"
#include "tests/support/net/test_namespace.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dlfcn.h>
#include <net/if.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using qntest::InNamespace;
using qntest::TestNamespace;

// Loads the built library with dlopen, calls its two exported functions inside network namespaces,
// and compares the answers with what the ip tool lists or with the links the test itself created.
// InNamespace places the calling thread in a namespace for the length of a scope, and both the
// library calls and the name-to-index lookups have to happen within one. Both sides are turned
// into plain Row or Adapter values, so a test is mostly one comparison with ==. This environment
// calls requireNamespaces before the first test runs.
struct Environment : ::testing::Environment {
    void SetUp() override { qntest::requireNamespaces(); }
};
// The variable exists only so that the registration runs during static initialization, before the
// tests start. GoogleTest owns the object and deletes it.
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new Environment);

// unique_ptr does not call its deleter for null, so a failed dlopen never reaches dlclose.
struct ModuleCloser {
    void operator()(void* handle) const { dlclose(handle); }
};

// The function pointers are valid only while this object lives, because destroying it closes the
// handle. The unique_ptr member also rules out copies that would close it twice.
class Module {
public:
    // RTLD_NOW resolves every function the library needs at load time, so a missing one shows up
    // here as a null handle and not as a crash in the middle of a test.
    Module() : handle_(dlopen(QN_IPHLPAPI_MODULE_PATH, RTLD_NOW | RTLD_LOCAL))
    {
        if (!handle_)
            return;
        getIpNetTable = reinterpret_cast<PFNGETIPNETTABLE>(dlsym(handle_.get(), "GetIpNetTable"));
        getAdaptersInfo = reinterpret_cast<PFNGETADAPTERSINFO>(dlsym(handle_.get(), "GetAdaptersInfo"));
    }
    // A library that opens but lacks one of the two exports counts as not loaded.
    [[nodiscard]] bool loaded() const { return handle_ && getIpNetTable && getAdaptersInfo; }

    PFNGETIPNETTABLE getIpNetTable = nullptr;
    PFNGETADAPTERSINFO getAdaptersInfo = nullptr;

private:
    std::unique_ptr<void, ModuleCloser> handle_;
};

// One neighbour row in words, as both the module and `ip` can say it.
struct Row {
    std::string address;
    // Stays 0 if the interface name can't be resolved, which is no valid index.
    unsigned index;
    std::string mac;  // colon-separated, empty without one
    DWORD type;
    bool operator==(const Row&) const = default;
};

// GoogleTest prints values with this when a comparison fails; the defaulted == covers all four
// fields, and so does the text.
std::ostream& operator<<(std::ostream& out, const Row& row)
{
    return out << row.address << " if" << row.index << " [" << row.mac << "] type " << row.type;
}

// Translates the tool's state words into the module's types independently of the module's own
// mapping. Words not named here, such as NONE, count as OTHER.
DWORD typeForIpState(const std::string& word)
{
    if (word == "PERMANENT" || word == "NOARP")
        return MIB_IPNET_TYPE_STATIC;
    if (word == "REACHABLE" || word == "STALE" || word == "DELAY" || word == "PROBE")
        return MIB_IPNET_TYPE_DYNAMIC;
    if (word == "INCOMPLETE" || word == "FAILED")
        return MIB_IPNET_TYPE_INVALID;
    return MIB_IPNET_TYPE_OTHER;
}

// Rows as `ip -4 neigh show nud all` lists them, interface names turned into indexes
// from inside the namespace.
std::vector<Row> rowsFromIp(const TestNamespace& ns)
{
    const std::string listing = ns.ip("-4 neigh show nud all").output;
    // if_nametoindex answers for the namespace the calling thread is in, so a lookup from outside
    // would find nothing or another link.
    InNamespace inside(ns);
    std::vector<Row> rows;
    std::istringstream lines(listing);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        Row row{};
        words >> row.address;
        if (row.address.empty())
            continue;
        std::string word;
        row.type = MIB_IPNET_TYPE_OTHER;
        while (words >> word) {
            // The word after dev or lladdr is consumed here as its value, so it is never examined
            // as a keyword or a state.
            if (word == "dev") {
                std::string device;
                words >> device;
                row.index = if_nametoindex(device.c_str());
            } else if (word == "lladdr") {
                words >> row.mac;
            } else if (!word.empty() && std::isupper(static_cast<unsigned char>(word[0]))) {
                // Taking the maximum works because OTHER is the lowest of the four type values: an
                // unknown upper-case word can't undo a type already found.
                row.type = std::max(row.type, typeForIpState(word));
            }
        }
        rows.push_back(row);
    }
    return rows;
}

// Bytes 02, aa and 00 become "02:aa:00". A length of 0 gives an empty string, which matches a
// listing without a MAC.
std::string macText(const BYTE* bytes, std::size_t length)
{
    std::string text;
    // A colon, two hex digits and the terminating zero.
    char part[4];
    for (std::size_t i = 0; i < length; ++i) {
        std::snprintf(part, sizeof part, i ? ":%02x" : "%02x", bytes[i]);
        text += part;
    }
    return text;
}

// Both statuses are kept so that a test can check the probe as well as the fetch. The rows stay
// empty if the fetch failed.
struct Table {
    DWORD probeStatus;
    ULONG probeSize;
    DWORD fetchStatus;
    std::vector<Row> rows;
};

// Size probe, then fetch, as the lookup does it, from inside the namespace.
Table tableFromModule(const Module& module, const TestNamespace& ns, BOOL order)
{
    // Covers both calls, so the probe and the fetch run on one thread in one namespace and
    // describe the same table.
    InNamespace inside(ns);
    Table table{};
    ULONG size = 0;
    table.probeStatus = module.getIpNetTable(nullptr, &size, order);
    // Saved now, because size is passed again to the fetch, which may change it.
    table.probeSize = size;
    std::vector<std::uint8_t> buffer(size);
    table.fetchStatus = module.getIpNetTable(reinterpret_cast<PMIB_IPNETTABLE>(buffer.data()), &size, order);
    if (table.fetchStatus != NO_ERROR)
        return table;
    DWORD entries;
    std::memcpy(&entries, buffer.data(), sizeof entries);
    for (DWORD i = 0; i < entries; ++i) {
        MIB_IPNETROW row;
        // Copies each record out of the byte buffer at 4 + i * 24, so that reading it needs no
        // cast of the bytes to a row.
        std::memcpy(&row, buffer.data() + kIpNetTableHeaderSize + i * sizeof row, sizeof row);
        in_addr address{row.dwAddr};
        table.rows.push_back(Row{inet_ntoa(address), row.dwIndex, macText(row.bPhysAddr, row.dwPhysAddrLen), row.dwType});
    }
    return table;
}

class IphlpapiModuleTest : public ::testing::Test {
protected:
    // A failing ASSERT in SetUp skips the test body, so the bodies can call the function pointers
    // without checking them.
    void SetUp() override { ASSERT_TRUE(module.loaded()) << QN_IPHLPAPI_MODULE_PATH << ": " << dlerror(); }

    // A veth link in ns whose peer lies in peers, so that only the chosen ends are in ns.
    void addLink(const std::string& name, const std::string& mac)
    {
        // For qv0 this makes qv0 in ns and pqv0 in peers. With both ends in ns, the adapter tests
        // would find twice as many links as they expect.
        ns.ip("link add " + name + " address " + mac + " type veth peer name p" + name + " netns " + peers.name());
    }

    Module module;
    TestNamespace ns{"main"};
    TestNamespace peers{"peers"};
};

TEST_F(IphlpapiModuleTest, EmptyTableNeedsOnlyItsCount)
{
    const Table table = tableFromModule(module, ns, FALSE);
    EXPECT_EQ(table.probeStatus, ERROR_INSUFFICIENT_BUFFER);
    // Just the 4-byte count: the size of a table without rows.
    EXPECT_EQ(table.probeSize, kIpNetTableHeaderSize);
    EXPECT_EQ(table.fetchStatus, NO_ERROR);
    EXPECT_TRUE(table.rows.empty());
}

TEST_F(IphlpapiModuleTest, TableIsWhatIpLists)
{
    addLink("qv0", "02:00:5e:00:01:01");
    addLink("qv1", "02:00:5e:00:01:02");
    ns.ipBatch({
        "neigh add 10.9.0.1 lladdr 02:aa:00:00:00:01 dev qv0 nud permanent",
        "neigh add 10.9.0.2 lladdr 02:aa:00:00:00:02 dev qv0 nud reachable",
        "neigh add 10.9.0.3 lladdr 02:aa:00:00:00:03 dev qv0 nud stale",
        "neigh add 10.9.0.4 lladdr 02:aa:00:00:00:04 dev qv0 nud noarp",
        "neigh add 10.9.0.5 dev qv0 nud failed",
        "neigh add 10.9.0.6 dev qv0 nud incomplete",
        "neigh add 192.0.2.200 lladdr 02:aa:00:00:00:07 dev qv0 nud permanent",
        // One address on two links, with different MACs.
        "neigh add 10.9.0.1 lladdr 02:bb:00:00:00:01 dev qv1 nud permanent",
        "neigh add 10.9.0.8 lladdr 02:bb:00:00:00:08 dev qv1 nud stale",
        // Not IPv4: in neither listing.
        "neigh add 2001:db8::1 lladdr 02:bb:00:00:00:09 dev qv1 nud permanent",
    });

    // States age on their own timers; a listing that changed meanwhile is taken again.
    Table table;
    std::vector<Row> listed;
    // A table taken between two equal listings can be compared with either. If the listings still
    // differ after five tries, the last table and listing are checked as they are.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const std::vector<Row> before = rowsFromIp(ns);
        table = tableFromModule(module, ns, FALSE);
        listed = rowsFromIp(ns);
        if (before == listed)
            break;
    }
    // Ten entries were added, and the IPv6 one is not listed. This guards against an empty listing
    // matching an empty table.
    ASSERT_EQ(listed.size(), 9u) << "ip lists the table that the test made";
    EXPECT_EQ(table.probeStatus, ERROR_INSUFFICIENT_BUFFER);
    // 4 + 9 * 24 = 220 bytes.
    EXPECT_EQ(table.probeSize, kIpNetTableHeaderSize + listed.size() * sizeof(MIB_IPNETROW));
    ASSERT_EQ(table.fetchStatus, NO_ERROR);
    EXPECT_EQ(table.rows, listed) << "same rows in the kernel's order";

    const auto types = [&](DWORD type) {
        return std::count_if(table.rows.begin(), table.rows.end(), [type](const Row& r) { return r.type == type; });
    };
    // Counted from the commands above and not from the listing: three permanent and one noarp are
    // static; one reachable and two stale are dynamic; one failed and one incomplete are invalid.
    EXPECT_EQ(types(MIB_IPNET_TYPE_STATIC), 4);
    EXPECT_EQ(types(MIB_IPNET_TYPE_DYNAMIC), 3);
    EXPECT_EQ(types(MIB_IPNET_TYPE_INVALID), 2);
}

TEST_F(IphlpapiModuleTest, OrderedTableIsSortedByAddress)
{
    addLink("qv0", "02:00:5e:00:02:01");
    std::vector<std::string> lines;
    for (const char* address : {"10.9.0.20", "9.255.255.254", "192.0.2.1", "10.9.0.3", "10.10.0.1", "10.9.1.0"})
        lines.push_back(std::string("neigh add ") + address + " lladdr 02:cc:00:00:00:01 dev qv0 nud permanent");
    ns.ipBatch(lines);

    const Table table = tableFromModule(module, ns, TRUE);
    ASSERT_EQ(table.fetchStatus, NO_ERROR);
    std::vector<std::string> addresses;
    for (const Row& row : table.rows)
        addresses.push_back(row.address);
    EXPECT_EQ(addresses, (std::vector<std::string>{"9.255.255.254", "10.9.0.3", "10.9.0.20", "10.9.1.0",
                                                   "10.10.0.1", "192.0.2.1"}));
}

// The fields of an adapter record that a test can predict, with the hardware address written as
// text.
struct Adapter {
    std::string name;
    std::string mac;
    DWORD index;
    UINT type;
    std::string description;
    bool operator==(const Adapter&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Adapter& a)
{
    return out << a.name << " [" << a.mac << "] if" << a.index << " type " << a.type << " \"" << a.description
               << "\"";
}

struct LinkToMake {
    std::string name;
    std::string mac;
    // The link type as the ip tool names it; it also begins the expected description, as in "veth
    // adapter qa0".
    std::string kind;
};

struct AdapterList {
    DWORD status;
    // Holds the bytes offered before the call and whatever the module wrote back after it.
    ULONG size;
    std::vector<Adapter> adapters;
};

AdapterList adaptersFromModule(const Module& module, const TestNamespace& ns)
{
    InNamespace inside(ns);
    // Room for 16 records, a fixed number with no probe first, so a longer list has to overflow.
    std::vector<IP_ADAPTER_INFO> buffer(16);
    AdapterList list{};
    list.size = static_cast<ULONG>(buffer.size() * sizeof(IP_ADAPTER_INFO));
    list.status = module.getAdaptersInfo(buffer.data(), &list.size);
    // An overflow is not treated as a failure: the records that did fit are still chained and are
    // collected below.
    if (list.status != NO_ERROR && list.status != ERROR_BUFFER_OVERFLOW)
        return list;
    for (const IP_ADAPTER_INFO* record = buffer.data(); record != nullptr; record = record->Next) {
        // The check comes before the push, so a looping chain stops at 17 entries. That is more
        // than the buffer can hold, and the comparison with the expected list then fails instead
        // of the test hanging.
        if (list.adapters.size() > buffer.size())
            break;  // a chain that loops
        list.adapters.push_back(Adapter{record->AdapterName, macText(record->Address, record->AddressLength),
                                        record->Index, record->Type, record->Description});
    }
    return list;
}

// Builds the list from the test's own link descriptions; only the indexes are asked of the kernel,
// since they are not known beforehand.
std::vector<Adapter> expectedAdapters(const TestNamespace& ns, const std::vector<LinkToMake>& links)
{
    InNamespace inside(ns);
    std::vector<Adapter> adapters;
    for (const LinkToMake& link : links) {
        adapters.push_back(Adapter{link.name, link.mac, if_nametoindex(link.name.c_str()), MIB_IF_TYPE_ETHERNET,
                                   link.kind + " adapter " + link.name});
    }
    // The module is expected to list adapters by rising index, whatever order the links were
    // described in.
    std::sort(adapters.begin(), adapters.end(), [](const Adapter& a, const Adapter& b) { return a.index < b.index; });
    return adapters;
}

TEST_F(IphlpapiModuleTest, NoAdaptersBesideLoopback)
{
    ns.ip("link set lo up");
    const AdapterList list = adaptersFromModule(module, ns);
    // Loopback is up and is the only link, yet it does not count, so the answer is an error status
    // and not an empty list.
    EXPECT_EQ(list.status, ERROR_NO_DATA);
}

TEST_F(IphlpapiModuleTest, AdaptersAreTheLinksWithAddresses)
{
    // Created as qa2, qa0, qa1, so the order of the indexes differs from that of the names and a
    // list sorted by name would not match.
    const std::vector<LinkToMake> links = {
        {"qa2", "02:00:5e:00:03:02", "veth"}, {"qa0", "02:00:5e:00:03:00", "veth"}, {"qa1", "02:00:5e:00:03:01", "veth"}};
    for (const LinkToMake& link : links)
        addLink(link.name, link.mac);
    ns.ip("link set lo up");
    ns.ip("link set qa1 up");  // one up, two down: down links count too

    const AdapterList list = adaptersFromModule(module, ns);
    ASSERT_EQ(list.status, NO_ERROR);
    EXPECT_EQ(list.adapters, expectedAdapters(ns, links));
}

TEST_F(IphlpapiModuleTest, LinksWithoutHardwareAddressesAreNoAdapters)
{
    addLink("qa0", "02:00:5e:00:05:00");
    // A bridge with an address is an adapter like any other, so it is expected below; the tun link
    // and loopback are not.
    ns.ip("link add qbr0 address 02:00:5e:00:05:10 type bridge");
    ns.ip("tuntap add mode tun name qtun0");  // no link-layer address at all
    ns.ip("link set lo up");

    const AdapterList list = adaptersFromModule(module, ns);
    ASSERT_EQ(list.status, NO_ERROR);
    EXPECT_EQ(list.adapters,
              expectedAdapters(ns, {{"qa0", "02:00:5e:00:05:00", "veth"}, {"qbr0", "02:00:5e:00:05:10", "bridge"}}));
}

TEST_F(IphlpapiModuleTest, TwentyAdaptersFillSixteen)
{
    std::vector<LinkToMake> links;
    std::vector<std::string> lines;
    for (int i = 0; i < 20; ++i) {
        // Six pairs of hex digits and five colons make 17 characters, plus the terminating zero.
        // The last link, i = 19, ends in 13.
        char mac[18];
        std::snprintf(mac, sizeof mac, "02:00:5e:00:04:%02x", i);
        const std::string name = "qt" + std::to_string(i);
        links.push_back({name, mac, "veth"});
        lines.push_back("link add " + name + " address " + mac + " type veth peer name p" + name + " netns " +
                        peers.name());
    }
    ns.ipBatch(lines);

    const AdapterList list = adaptersFromModule(module, ns);
    EXPECT_EQ(list.status, ERROR_BUFFER_OVERFLOW);
    // The size names the room for all twenty, although only sixteen records were filled in.
    EXPECT_EQ(list.size, 20 * sizeof(IP_ADAPTER_INFO));
    std::vector<Adapter> expected = expectedAdapters(ns, links);
    // Cut after expectedAdapters has sorted by index, so the sixteen that remain are those with
    // the lowest indexes.
    expected.resize(16);
    EXPECT_EQ(list.adapters, expected);
}

// Rows kept by probes that no fetch followed, some on threads that have ended, go with the
// module: it unloads, and nothing of theirs stays allocated (the sanitizer build checks that).
TEST(IphlpapiModuleUnloadTest, KeptRowsNeitherPinTheModuleNorLeak)
{
    TestNamespace ns{"keep"};
    TestNamespace peers{"keep-peers"};
    ns.ip("link add qk0 address 02:00:5e:00:06:00 type veth peer name pqk0 netns " + peers.name());
    ns.ipBatch({"neigh add 10.9.6.1 lladdr 02:aa:00:00:06:01 dev qk0 nud permanent",
                "neigh add 10.9.6.2 lladdr 02:aa:00:00:06:02 dev qk0 nud permanent"});

    // Opened by hand and not through Module, because the test needs the result of dlclose and must
    // hold no second handle that would keep the library loaded.
    void* handle = dlopen(QN_IPHLPAPI_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    const auto getIpNetTable = reinterpret_cast<PFNGETIPNETTABLE>(dlsym(handle, "GetIpNetTable"));
    ASSERT_NE(getIpNetTable, nullptr);
    // Enters the namespace itself because a namespace belongs to a thread. The two neighbours need
    // 4 + 2 * 24 = 52 bytes, and no fetch follows to use up the kept rows.
    const auto probe = [&] {
        InNamespace inside(ns);
        ULONG size = 0;
        const DWORD status = getIpNetTable(nullptr, &size, FALSE);
        EXPECT_EQ(status, ERROR_INSUFFICIENT_BUFFER);
        EXPECT_EQ(size, kIpNetTableHeaderSize + 2 * sizeof(MIB_IPNETROW));
    };
    // Two threads probe and end before the library is closed; the last probe runs on this thread,
    // which is still alive then. So rows of both kinds are left at unload.
    std::thread(probe).join();
    std::thread(probe).join();
    probe();

    ASSERT_EQ(dlclose(handle), 0) << dlerror();
    // With RTLD_NOLOAD, dlopen gives a handle only if the library is still in memory and never
    // loads it, so null means that it is gone.
    void* still = dlopen(QN_IPHLPAPI_MODULE_PATH, RTLD_NOW | RTLD_NOLOAD);
    EXPECT_EQ(still, nullptr) << "the module stayed loaded after its last handle was closed";
    // A successful dlopen adds a reference even with RTLD_NOLOAD, so that handle has to be given
    // back.
    if (still != nullptr)
        dlclose(still);
}

}  // namespace
