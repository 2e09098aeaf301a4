// A switch's forwarding entries from walked values, and where each MAC is plugged in when several
// switches see it: FDB ids mapped to VLANs, learned entries only, a missing status column, bridge
// ports to interfaces, uplinks by their count of MACs and by the neighbours heard on them.
#include "cli/snmp/fdb_tables.h"
#include "cli/snmp/neighbour_uplinks.h"
#include "cli/snmp/switch_ports.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using cli::snmp::Column;
using cli::snmp::FdbEntry;
using cli::snmp::Varbind;

Varbind integer(std::vector<std::uint32_t> index, std::int64_t value)
{
    return {std::move(index), cli::snmp::kInteger, value, {}};
}

Varbind unsigned32(std::vector<std::uint32_t> index, std::int64_t value)
{
    return {std::move(index), cli::snmp::kGauge, value, {}};
}

std::vector<std::uint32_t> mac(std::uint32_t last, std::vector<std::uint32_t> prefix = {})
{
    prefix.insert(prefix.end(), {0x02, 0, 0, 0, 0, last});
    return prefix;
}

std::vector<std::string> view(const std::vector<FdbEntry>& entries)
{
    std::vector<std::string> seen;
    for (const FdbEntry& e : entries)
        seen.push_back(e.mac.colonText() + " port " + std::to_string(e.port) + " if " + std::to_string(e.ifindex)
                       + " vlan " + std::to_string(e.vlan));
    return seen;
}

const Column kNone;

TEST(FdbEntries, MapsFdbIdsToVlansAndKeepsLearnedEntries)
{
    // FDB 5 is VLAN 20, FDB 6 is VLAN 30; FDB 7 has no VLAN.
    const Column vlanFdbId{unsigned32({0, 20}, 5), integer({0, 30}, 6), unsigned32({0, 5000}, 7), unsigned32({0}, 7),
                           Varbind{{0, 40}, cli::snmp::kOctets, 7, "7"}};
    const Column ports{integer(mac(1, {5}), 3), integer(mac(2, {6}), 4), integer(mac(3, {7}), 4),
                       integer(mac(4, {5}), 1),  // the switch's own
                       integer(mac(5, {5}), 0),  // port not known
                       integer(mac(6, {5, 9}), 3), integer({5, 2, 0, 0, 0, 300, 1}, 3)};  // malformed indexes
    const Column statuses{integer(mac(1, {5}), 3), integer(mac(2, {6}), 3), integer(mac(3, {7}), 3),
                          integer(mac(4, {5}), 4)};
    const Column ifIndexes{integer({3}, 10003), integer({4}, 10004), integer({1}, 0)};
    EXPECT_EQ(view(cli::snmp::fdbEntries({ports, statuses, vlanFdbId, kNone, kNone, ifIndexes})),
              (std::vector<std::string>{"02:00:00:00:00:01 port 3 if 10003 vlan 20",
                                        "02:00:00:00:00:02 port 4 if 10004 vlan 30",
                                        "02:00:00:00:00:03 port 4 if 10004 vlan 0"}));
}

TEST(FdbEntries, KeepsEveryRowWithoutAStatusColumn)
{
    const Column ports{integer(mac(1, {1}), 3), integer(mac(2, {1}), 5)};
    EXPECT_EQ(cli::snmp::fdbEntries({ports, kNone, kNone, kNone, kNone, kNone}).size(), 2u);
    const Column dPorts{integer(mac(1), 3), integer(mac(2), 5), integer(mac(3), 6)};
    EXPECT_EQ(view(cli::snmp::fdbEntries({kNone, kNone, kNone, dPorts, kNone, kNone})),
              (std::vector<std::string>{"02:00:00:00:00:01 port 3 if 0 vlan 0", "02:00:00:00:00:02 port 5 if 0 vlan 0",
                                        "02:00:00:00:00:03 port 6 if 0 vlan 0"}));
    // A status column that lacks a row keeps that row; one that says self or other drops it.
    const Column dStatus{integer(mac(1), 3), integer(mac(2), 4), integer(mac(9), 3)};
    EXPECT_EQ(view(cli::snmp::fdbEntries({kNone, kNone, kNone, dPorts, dStatus, kNone})).size(), 2u);
}

TEST(FdbEntries, PrefersQBridgeAndFallsBackToBridge)
{
    const Column qPorts{integer(mac(1, {1}), 3)};
    const Column dPorts{integer(mac(7), 9)};
    EXPECT_EQ(view(cli::snmp::fdbEntries({qPorts, kNone, kNone, dPorts, kNone, kNone})),
              (std::vector<std::string>{"02:00:00:00:00:01 port 3 if 0 vlan 0"}));
    // A Q-BRIDGE table with no usable row is no table.
    const Column badQ{integer(mac(1, {1}), 0), Varbind{mac(2, {1}), cli::snmp::kOctets, 0, "x"}};
    EXPECT_EQ(view(cli::snmp::fdbEntries({badQ, kNone, kNone, dPorts, kNone, kNone})),
              (std::vector<std::string>{"02:00:00:00:00:07 port 9 if 0 vlan 0"}));
}

cli::snmp::SwitchTable table(std::vector<std::pair<std::uint8_t, std::uint32_t>> macsOnPorts)
{
    cli::snmp::SwitchTable t;
    for (const auto& [last, port] : macsOnPorts) {
        const std::uint8_t bytes[6] = {0x02, 0, 0, 0, 0, last};
        t.entries.push_back({platform::rtnl::MacAddress(bytes), port, 0, 1});
    }
    return t;
}

TEST(LocateMacs, AnswersTheEdgePortAndGivesTheOthersAsThePath)
{
    // The core sees everything on its port 24; the access switch has the printer (1) on port 3 and
    // a phone and a computer (2, 3) behind one port 5; a third switch sees the printer alone on its
    // port 9 too, and the first switch named wins that tie.
    std::vector<std::pair<std::uint8_t, std::uint32_t>> core;
    for (std::uint8_t m = 1; m <= 40; ++m)
        core.push_back({m, 24});
    const std::vector<cli::snmp::SwitchTable> tables{table(core), table({{1, 3}, {2, 5}, {3, 5}}), table({{1, 9}})};
    const cli::snmp::MacLocations located = cli::snmp::locateMacs(tables, 32);
    const auto where = [&](std::uint8_t last) {
        const std::uint8_t bytes[6] = {0x02, 0, 0, 0, 0, last};
        const cli::snmp::MacLocation& l = located.at(cli::snmp::macKey(platform::rtnl::MacAddress(bytes)));
        std::string text = std::to_string(l.edge.table) + ":" + std::to_string(l.edge.entry.port);
        for (const cli::snmp::Sighting& hop : l.path)
            text += " " + std::to_string(hop.table) + ":" + std::to_string(hop.entry.port) + (hop.uplink ? "u" : "");
        return text;
    };
    EXPECT_EQ(where(1), "1:3 0:24u 2:9");
    EXPECT_EQ(where(2), "1:5 0:24u");
    EXPECT_EQ(where(40), "0:24");  // seen only on an uplink: that is all there is
    // Without a threshold no port is an uplink: the fewest MACs on a port still wins.
    EXPECT_EQ(cli::snmp::locateMacs(tables, 0).at(cli::snmp::macKey(tables[1].entries[0].mac)).edge.table, 1u);
}

TEST(PortName, UsesTheInterfaceNameElseTheBridgePort)
{
    cli::snmp::SwitchTable t;
    t.names[10003].name = "Gi0/3";
    EXPECT_EQ(cli::snmp::portName(t, FdbEntry{{}, 3, 10003, 0}), "Gi0/3");
    EXPECT_EQ(cli::snmp::portName(t, FdbEntry{{}, 4, 10004, 0}), "port 4");
    EXPECT_EQ(cli::snmp::portName(t, FdbEntry{{}, 5, 0, 0}), "port 5");
}

Varbind octets(std::vector<std::uint32_t> index, std::string bytes)
{
    return {std::move(index), cli::snmp::kOctets, 0, std::move(bytes)};
}

// Which capabilities make an uplink, and which port each neighbour table's index names.
TEST(NeighbourUplinks, TakesBridgesAndRoutersButNoPhoneAndMapsTheLocalPort)
{
    cli::snmp::InterfaceNames names;
    names[1007].name = "ge-0/0/7";
    names[1008].name = "ge-0/0/8";
    names[1008].alias = "to core";
    names[9].name = "eth9";
    const Column base{integer({7}, 1007), integer({8}, 1008), integer({9}, 1009)};
    const Column lldp{
        octets({0, 7, 1}, std::string("\x20\x00", 2)),  // bridge, on bridge port 7
        octets({0, 9, 1}, "\x08"),                        // router, one octet, bridge port 9 (not ifIndex 9)
        octets({0, 11, 1}, std::string("\x24\x00", 2)),  // bridge and telephone: a phone
        octets({0, 12, 1}, std::string("\x04\x00", 2)),  // telephone alone
        octets({0, 13, 1}, std::string("\x80\x00", 2)),  // other
        octets({0, 9, 2}, std::string()),                  // no octet at all
        octets({0, 50, 1}, "\x20"),                       // named through lldpLocPortTable: ifIndex 1008
        octets({0, 51, 1}, "\x20"),                       // a name no interface has: bridge port 51
        octets({0, 1009, 1}, "\x20"),                     // no bridge port, an ifIndex: that interface
        octets({0, 52, 1}, "\x20"),                       // a MAC as its ID, its description names ge-0/0/7
        octets({0, 1, 7, 7}, "\x20"),                     // a wrong index
    };
    const Column subtype{integer({50}, 1), integer({51}, 5), integer({52}, 3)};
    const Column portId{octets({50}, "to core"), octets({51}, "ge-0/0/99"), octets({52}, "\x02\0\0\0\0\x34")};
    const Column portDesc{octets({52}, "ge-0/0/7")};
    const Column lldpV2{octets({0, 2001, 1, 1}, "\x08"), octets({0, 2002, 1, 1}, "\x04")};
    const Column cdp{octets({3001, 1}, std::string("\0\0\0\x28", 4)),   // switch, IGMP
                     octets({3002, 1}, std::string("\0\0\x04\x90", 4)), // host, phone, MAC relay
                     octets({3003, 1}, std::string("\0\0\0\x01", 4)),   // router
                     octets({3004, 1}, std::string("\0\0\0\x10", 4)),   // host
                     octets({3005, 1}, std::string("\0\0\0\0\x08", 5))}; // too long
    names[1009].name = "ge-0/0/9";
    const cli::snmp::UplinkPorts uplinks = cli::snmp::neighbourUplinks({lldp, subtype, portId, portDesc, lldpV2, cdp, base, names});
    EXPECT_EQ(uplinks.bridgePorts, (std::set<std::uint32_t>{7, 9, 51}));
    EXPECT_EQ(uplinks.ifindexes, (std::set<std::uint32_t>{1007, 1008, 1009, 2001, 3001, 3003}));
    EXPECT_TRUE(uplinks.holds(8, 1008));
    EXPECT_TRUE(uplinks.holds(7, 0));
    EXPECT_FALSE(uplinks.holds(11, 0));
}

// A forwarding neighbour makes a port an uplink whatever its count of MACs.
TEST(LocateMacs, TakesAPortFacingABridgeAsAnUplink)
{
    cli::snmp::SwitchTable core;
    cli::snmp::SwitchTable access;
    const std::uint8_t bytes[6] = {0x02, 0, 0, 0, 0, 1};
    const platform::rtnl::MacAddress mac(bytes);
    core.entries.push_back({mac, 7, 1007, 0});
    for (std::uint8_t last = 1; last <= 3; ++last) {
        const std::uint8_t other[6] = {0x02, 0, 0, 0, 1, last};
        access.entries.push_back({platform::rtnl::MacAddress(other), 5, 10005, 0});
    }
    access.entries.push_back({mac, 5, 10005, 0});
    const std::vector<cli::snmp::SwitchTable> without{core, access};
    EXPECT_EQ(cli::snmp::locateMacs(without, 32).at(cli::snmp::macKey(mac)).edge.table, 0u);
    core.neighbours.ifindexes.insert(1007);
    const std::vector<cli::snmp::SwitchTable> with{core, access};
    const cli::snmp::MacLocation located = cli::snmp::locateMacs(with, 0).at(cli::snmp::macKey(mac));
    EXPECT_EQ(located.edge.table, 1u);
    ASSERT_EQ(located.path.size(), 1u);
    EXPECT_TRUE(located.path[0].uplink);
}

}  // namespace
