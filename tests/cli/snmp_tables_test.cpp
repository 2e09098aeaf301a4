// A router's neighbour tables from walked values: index shapes, values of the wrong kind, the
// merge of the two tables, the state words, and interface names.
#include "cli/snmp/interface_names.h"
#include "cli/snmp/route_lookup.h"
#include "cli/snmp/router_tables.h"

#include <linux/neighbour.h>

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace {

using cli::snmp::Column;
using cli::snmp::EntryState;
using cli::snmp::EntryType;
using cli::snmp::Varbind;

// Rows as an SNMP walk would give them are built by hand with octets and integer, gathered into
// columns and passed to the functions that parse indexes, join columns, merge tables, choose names
// and pick routes. A row's index carries its key, so rows of different columns belong together
// when their indexes are equal. Many rows are malformed on purpose, and the tests then check that
// they are dropped without disturbing their neighbours.
Varbind octets(std::vector<std::uint32_t> index, std::string bytes)
{
    return {std::move(index), cli::snmp::kOctets, 0, std::move(bytes)};
}

// Fills the number and leaves the bytes empty, the reverse of octets. Tests put one kind where the
// other is due to get a value of the wrong type.
Varbind integer(std::vector<std::uint32_t> index, std::int64_t value)
{
    return {std::move(index), cli::snmp::kInteger, value, {}};
}

// The length is given because the literal holds zero bytes: without it the string would end after
// the first byte, 02.
const std::string kMac5("\x02\x00\x00\x00\x00\x05", 6);
const std::string kMac6("\x02\x00\x00\x00\x00\x06", 6);
const std::string kMac7("\x02\x00\x00\x00\x00\x07", 6);

// Builds ifindex, type, length and then the octets of an address fd00::last. The length must be at
// least 16, or the write to the last octet would fall outside the vector. v6Index(7, 2, 16, 7)
// gives 19 numbers and reads as fd00::7.
std::vector<std::uint32_t> v6Index(std::uint32_t ifindex, std::uint32_t type, std::uint32_t length, std::uint32_t last)
{
    std::vector<std::uint32_t> index{ifindex, type, length, 0xfd};
    index.resize(3 + length, 0);
    // Position 18 is the sixteenth address octet. With a length of 20, the four zone octets that
    // follow it stay zero.
    index[3 + 15] = last;
    return index;
}

struct IndexCase {
    const char* what;
    std::vector<std::uint32_t> index;
    const char* address;  // nullptr: refused
    // Compared only when address is set; the refused cases just fill it with 0.
    std::uint32_t ifindex;
};

class PhysicalIndexTest : public testing::TestWithParam<IndexCase> {};

TEST_P(PhysicalIndexTest, TakesOnlyWellFormedIndexes)
{
    const std::optional<cli::snmp::EntryKey> key = cli::snmp::parsePhysicalIndex(GetParam().index);
    if (GetParam().address == nullptr) {
        // The streamed text is evaluated only when the check fails, which is when key holds a
        // value, so the dereference never meets an empty optional.
        EXPECT_FALSE(key) << key->address.text();
        return;
    }
    ASSERT_TRUE(key);
    EXPECT_EQ(key->address.text(), GetParam().address);
    EXPECT_EQ(key->ifindex, GetParam().ifindex);
}

// An accepted index is ifindex, type, length, then exactly that many octets. In the ipv4z case the
// length 8 covers four address octets and four zone octets; the zone is dropped from the text, yet
// a zone octet of 300 still refuses the index. The huge length guards the size arithmetic: 3 +
// 0xffffffff wraps to 2 in 32 bits. 0x80000000 is one more than the largest Integer32.
INSTANTIATE_TEST_SUITE_P(
    Shapes, PhysicalIndexTest,
    testing::Values(IndexCase{"ipv4", {3, 1, 4, 10, 9, 0, 5}, "10.9.0.5", 3},
                    IndexCase{"ipv6", v6Index(7, 2, 16, 7), "fd00::7", 7},
                    IndexCase{"ipv4z keeps the address", {3, 3, 8, 169, 254, 1, 2, 0, 0, 0, 3}, "169.254.1.2", 3},
                    IndexCase{"ipv6z keeps the address", v6Index(2, 4, 20, 9), "fd00::9", 2},
                    IndexCase{"length short of the address", {3, 1, 3, 10, 9, 0}, nullptr, 0},
                    IndexCase{"length past the index", {3, 1, 4, 10, 9, 0}, nullptr, 0},
                    IndexCase{"bytes after the address", {3, 1, 4, 10, 9, 0, 5, 1}, nullptr, 0},
                    IndexCase{"ipv6 length of ipv4", {3, 2, 4, 10, 9, 0, 5}, nullptr, 0},
                    IndexCase{"unknown type", {3, 16, 4, 10, 9, 0, 5}, nullptr, 0},
                    IndexCase{"octet above 255", {3, 1, 4, 10, 9, 256, 5}, nullptr, 0},
                    IndexCase{"zone above 255", {3, 3, 8, 10, 9, 0, 5, 0, 0, 0, 300}, nullptr, 0},
                    IndexCase{"ifindex 0", {0, 1, 4, 10, 9, 0, 5}, nullptr, 0},
                    IndexCase{"ifindex past Integer32", {0x80000000u, 1, 4, 10, 9, 0, 5}, nullptr, 0},
                    IndexCase{"huge length", {3, 1, 0xffffffffu, 10, 9, 0, 5}, nullptr, 0},
                    IndexCase{"no address", {3, 1}, nullptr, 0}, IndexCase{"empty", {}, nullptr, 0}),
    [](const testing::TestParamInfo<IndexCase>& info) {
        // GoogleTest accepts only letters, digits and underscores in a parameter name, so "ipv6
        // length of ipv4" becomes ipv6_length_of_ipv4. The descriptions must stay distinct after
        // this replacement, since duplicate names are rejected.
        std::string name = info.param.what;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

// This index has no type or length number, so exactly five numbers are accepted and the address
// can only be IPv4.
TEST(MediaIndex, TakesIfIndexAndFourOctets)
{
    const std::vector<std::uint32_t> good{3, 10, 9, 0, 5};
    ASSERT_TRUE(cli::snmp::parseMediaIndex(good));
    EXPECT_EQ(cli::snmp::parseMediaIndex(good)->address.text(), "10.9.0.5");
    for (const std::vector<std::uint32_t>& bad : std::vector<std::vector<std::uint32_t>>{
             {3, 10, 9, 0}, {3, 10, 9, 0, 5, 1}, {0, 10, 9, 0, 5}, {3, 10, 9, 0, 999}, {}})
        EXPECT_FALSE(cli::snmp::parseMediaIndex(bad)) << bad.size();
}

TEST(PhysicalEntries, JoinsTypeAndStateByIndexAndSkipsBadValues)
{
    const Column addresses{
        octets({3, 1, 4, 10, 9, 0, 5}, kMac5),
        octets({3, 1, 4, 10, 9, 0, 8}, ""),                            // incomplete: no MAC, still a row
        integer({3, 1, 4, 10, 9, 0, 9}, 5),                            // not an octet string
        octets({3, 1, 4, 10, 9, 0}, kMac6),                            // short index
        octets({3, 1, 4, 10, 9, 0, 10}, std::string(33, '\x01')),      // longer than any link address
        octets(v6Index(3, 2, 16, 7), kMac7),
    };
    // The state column lacks 10.9.0.5's row and holds a row no address has.
    const Column types{integer({3, 1, 4, 10, 9, 0, 5}, 4), integer({3, 1, 4, 10, 9, 0, 8}, 2),
                       integer(v6Index(3, 2, 16, 7), 3)};
    const Column states{octets({3, 1, 4, 10, 9, 0, 8}, "x"), integer(v6Index(3, 2, 16, 7), 1),
                        integer({3, 1, 4, 10, 9, 0, 99}, 2)};
    // The addresses column decides which rows exist and in what order; types and states only add
    // to them. Three of its six rows survive. The size is asserted because the checks below index
    // into the result.
    const std::vector<cli::snmp::RouterEntry> entries = cli::snmp::physicalEntries(addresses, types, states);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].key.address.text(), "10.9.0.5");
    EXPECT_EQ(entries[0].mac.colonText(), "02:00:00:00:00:05");
    // The type came as the integer 4; in the rows below, 2 reads as Invalid and 3 as Dynamic. A
    // row missing from the states column costs the entry its state, not its place.
    EXPECT_EQ(entries[0].type, EntryType::Static);
    EXPECT_EQ(entries[0].state, EntryState::Unknown);
    EXPECT_EQ(entries[1].key.address.text(), "10.9.0.8");
    EXPECT_TRUE(entries[1].mac.empty());
    EXPECT_EQ(entries[1].type, EntryType::Invalid);
    EXPECT_EQ(entries[1].state, EntryState::Unknown);  // its state was no integer
    EXPECT_EQ(entries[2].key.address.text(), "fd00::7");
    EXPECT_EQ(entries[2].type, EntryType::Dynamic);
    EXPECT_EQ(entries[2].state, EntryState::Reachable);
}

TEST(MergeEntries, AddsOnlyWhatTheFirstTableLacks)
{
    // IPv6 in the one table, IPv4 in the other, and one IPv4 entry in both with different MACs.
    const std::vector<cli::snmp::RouterEntry> physical
        = cli::snmp::physicalEntries({octets(v6Index(3, 2, 16, 7), kMac7), octets({3, 1, 4, 10, 9, 0, 5}, kMac5)}, {}, {});
    const std::vector<cli::snmp::RouterEntry> media = cli::snmp::mediaEntries(
        {octets({3, 10, 9, 0, 5}, kMac6), octets({3, 10, 9, 0, 6}, kMac6), octets({4, 10, 9, 0, 5}, kMac6)},
        {integer({3, 10, 9, 0, 6}, 3), integer({3, 10, 9, 0, 6, 1}, 4)});
    const std::vector<cli::snmp::RouterEntry> merged = cli::snmp::mergeEntries(physical, media);
    std::vector<std::string> seen;
    for (const cli::snmp::RouterEntry& entry : merged)
        seen.push_back(std::to_string(entry.key.ifindex) + " " + entry.key.address.text() + " " + entry.mac.colonText());
    EXPECT_EQ(seen, (std::vector<std::string>{"3 fd00::7 02:00:00:00:00:07", "3 10.9.0.5 02:00:00:00:00:05",
                                              "3 10.9.0.6 02:00:00:00:00:06", "4 10.9.0.5 02:00:00:00:00:06"}));
    EXPECT_EQ(merged[2].type, EntryType::Dynamic);
    EXPECT_EQ(merged[3].type, EntryType::Unknown);
    // Either table alone.
    EXPECT_EQ(cli::snmp::mergeEntries({}, media).size(), 3u);
    // An empty table on either side leaves the other one whole.
    EXPECT_EQ(cli::snmp::mergeEntries(physical, {}).size(), 2u);
}

struct StateCase {
    EntryType type;
    EntryState state;
    // The NUD_ flag expected from linux/neighbour.h, or 0 when type and state together do not
    // settle on one.
    std::uint16_t bits;
};

class StateBitsTest : public testing::TestWithParam<StateCase> {};

TEST_P(StateBitsTest, ReadsAsTheKernelSaysIt)
{
    EXPECT_EQ(cli::snmp::neighbourStateBits(GetParam().type, GetParam().state), GetParam().bits);
}

// Neither column is enough alone. Reachable gives NUD_REACHABLE for a Dynamic entry but
// NUD_PERMANENT for a Static one, and an Invalid entry is NUD_FAILED unless its state says
// Incomplete. Dynamic without a known state claims nothing and gives 0.
INSTANTIATE_TEST_SUITE_P(
    Words, StateBitsTest,
    testing::Values(StateCase{EntryType::Dynamic, EntryState::Reachable, NUD_REACHABLE},
                    StateCase{EntryType::Dynamic, EntryState::Stale, NUD_STALE},
                    StateCase{EntryType::Dynamic, EntryState::Delay, NUD_DELAY},
                    StateCase{EntryType::Dynamic, EntryState::Probe, NUD_PROBE},
                    StateCase{EntryType::Invalid, EntryState::Incomplete, NUD_INCOMPLETE},
                    StateCase{EntryType::Invalid, EntryState::Invalid, NUD_FAILED},
                    StateCase{EntryType::Invalid, EntryState::Unknown, NUD_FAILED},
                    // snmpd calls a permanent entry static and reachable.
                    StateCase{EntryType::Static, EntryState::Reachable, NUD_PERMANENT},
                    StateCase{EntryType::Local, EntryState::Unknown, NUD_NOARP},
                    StateCase{EntryType::Dynamic, EntryState::Unknown, 0},
                    StateCase{EntryType::Other, EntryState::Unknown, 0},
                    StateCase{EntryType::Unknown, EntryState::Unknown, 0}));

TEST(InterfaceNames, PrefersIfNameThenIfDescrAndKeepsAliases)
{
    // Row 4 has an empty name and row 5 a value that is no string, so both must fall back to
    // ifDescr. Row 6 has a two-number index in both columns and must yield no interface.
    const Column ifName{octets({1}, "lo"), octets({3}, "Gi0/3"), octets({4}, ""), integer({5}, 1),
                        octets({6, 1}, "bad index")};
    const Column ifDescr{octets({3}, "GigabitEthernet0/3"), octets({4}, "Port 4"), octets({5}, "Port 5"),
                         octets({6, 1}, "bad index")};
    const Column ifAlias{octets({3}, "printer room"), octets({4}, "")};
    const cli::snmp::InterfaceNames names = cli::snmp::interfaceNames(ifName, ifDescr, ifAlias);
    EXPECT_EQ(names.at(1).name, "lo");
    EXPECT_EQ(names.at(3).name, "Gi0/3");
    EXPECT_EQ(names.at(3).alias, "printer room");
    EXPECT_EQ(names.at(4).name, "Port 4");
    EXPECT_EQ(names.at(4).alias, "");
    EXPECT_EQ(names.at(5).name, "Port 5");
    // Asked with count because at would throw for a key that is absent.
    EXPECT_EQ(names.count(6), 0u);
}

// Each prefix length's subtree holds only routes to that prefix; the longest with an interface wins.
TEST(RouteLookup, BoundsEachPrefixAndTakesTheLongestRouteWithAnInterface)
{
    const auto address = *platform::rtnl::IpAddress::parse("10.9.20.102");
    const std::vector<cli::snmp::RouteProbe> probes = cli::snmp::routeProbes(address);
    // Prefix lengths 32 down to 0 make 33, each with two probes. Prefix p sits at 2 * (32 - p) for
    // inetCidrRouteTable, and the ipCidrRouteTable probe is the one after it.
    ASSERT_EQ(probes.size(), 66u);
    // Cuts off the first 11 numbers of the OID, so the comparisons see only the part that depends
    // on the address and prefix.
    const auto tail = [](const cli::snmp::RouteProbe& probe) {
        return std::vector<std::uint32_t>(probe.oid.begin() + 11, probe.oid.end());
    };
    // The first shape is type, length, octets and prefix length; the second, below, is the octets
    // followed by a netmask.
    EXPECT_EQ(tail(probes[0]), (std::vector<std::uint32_t>{1, 4, 10, 9, 20, 102, 32}));
    EXPECT_EQ(tail(probes[1]), (std::vector<std::uint32_t>{10, 9, 20, 102, 255, 255, 255, 255}));
    EXPECT_EQ(probes[2 * 16].prefixLength, 16u);
    EXPECT_EQ(tail(probes[2 * 16]), (std::vector<std::uint32_t>{1, 4, 10, 9, 0, 0, 16}));
    EXPECT_EQ(tail(probes[2 * (32 - 13) + 1]), (std::vector<std::uint32_t>{10, 8, 0, 0, 255, 248, 0, 0}));
    EXPECT_EQ(tail(probes[65]), (std::vector<std::uint32_t>{0, 0, 0, 0, 0, 0, 0, 0}));
    const auto v6 = cli::snmp::routeProbes(*platform::rtnl::IpAddress::parse("fd00::1:1f3f"));
    // IPv6 has one probe for each length from 128 to 0, so the position is 128 - p with no
    // doubling.
    ASSERT_EQ(v6.size(), 129u);
    EXPECT_EQ(tail(v6[128 - 64]).size(), 2u + 16 + 1);
    EXPECT_EQ(tail(v6[128 - 64])[2], 0xfdu);
    // Position 16 is the fifteenth octet, 1f in the full address. It must be zero here because a
    // /64 keeps only the first eight octets.
    EXPECT_EQ(tail(v6[128 - 64])[16], 0u);

    // A row's value is the interface the route leaves by, and 0 stands for none.
    const Column blackhole{integer({0}, 0)};
    const Column wide{integer({2, 0, 0, 1, 4, 10, 9, 0, 254}, 4)};
    const Column narrow{integer({3, 0, 0, 1, 4, 0, 0, 0, 0}, 3)};
    // One slot for each probe, in the same order; nullptr means that probe found nothing.
    std::vector<const Column*> walked(probes.size(), nullptr);
    walked[2 * 8] = &wide;      // a /24, found in inetCidrRouteTable
    walked[2 * 16 + 1] = &narrow;  // a /16, found in ipCidrRouteTable
    // The probes run from the longest prefix down, so slot 16 (/24) is met before slot 33 (/16),
    // whichever table each came from.
    EXPECT_EQ(cli::snmp::routeInterface(probes, walked), 4u);
    walked[2 * 4] = &blackhole;  // a /28 without an interface is passed over
    EXPECT_EQ(cli::snmp::routeInterface(probes, walked), 4u);
    // With the /24 gone and the /28 still lacking an interface, the search goes on down to the /16
    // and its interface 3.
    walked[2 * 8] = nullptr;
    EXPECT_EQ(cli::snmp::routeInterface(probes, walked), 3u);
    EXPECT_EQ(cli::snmp::routeInterface(probes, std::vector<const Column*>(probes.size(), nullptr)), std::nullopt);

    // These build the same index shapes that parsePhysicalIndex and parseMediaIndex take apart, to
    // ask for one address directly.
    EXPECT_EQ(cli::snmp::physicalIndex(3, address), (std::vector<std::uint32_t>{3, 1, 4, 10, 9, 20, 102}));
    EXPECT_EQ(cli::snmp::mediaIndex(3, address), (std::vector<std::uint32_t>{3, 10, 9, 20, 102}));
    // The media index has room for four octets only, so an IPv6 address gets an empty index, which
    // callers must not take for a row.
    EXPECT_TRUE(cli::snmp::mediaIndex(3, *platform::rtnl::IpAddress::parse("fd00::1")).empty());
}

}  // namespace
