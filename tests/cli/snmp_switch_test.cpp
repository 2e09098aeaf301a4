// A switch's forwarding entries from walked values, and where each MAC is plugged in when several
// switches see it: FDB ids mapped to VLANs, learned entries only, a missing status column, bridge
// ports to interfaces, uplinks by their count of MACs.
#include "cli/snmp/fdb_tables.h"
#include "cli/snmp/switch_ports.h"

#include <gtest/gtest.h>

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

}  // namespace
