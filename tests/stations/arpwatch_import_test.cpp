// arpwatch's arp.dat lines: both ways it writes a MAC, the fields it may leave empty, and the
// lines refused with their numbers.
#include "cli/stations/arpwatch_import.h"
#include "cli/stations/event_time.h"
#include "cli/stations/memory_store.h"

#include <gtest/gtest.h>

namespace {

// Parses single arp.dat lines with parseArpDatLine, then imports a small file with importArpDat
// and asks the store what it kept. A line gives either a Sighting or the reason it was refused,
// and the importer puts the file name and line number before that reason. Both ways of writing a
// MAC must end in the same padded form, as the store is asked by that text.
TEST(ArpwatchImport, Lines)
{
    struct Case {
        std::string line;
        std::string expected;  // "mac address interface time name", or the reason
    };
    // The second line's octets are padded, 2:a to 02:0a, its trailing carriage return is dropped
    // and time 0 is accepted as 1970. The third has a tab inside the name, which makes six fields.
    // An empty name is allowed, an empty interface is not.
    const std::vector<Case> cases = {
        {"02:0a:00:00:00:05\t10.66.0.2\t1799121901\tpeer-two\te1",
         "02:0a:00:00:00:05 10.66.0.2 e1 2027-01-05T04:05:01.000Z peer-two"},
        {"2:a:0:0:0:5\t10.66.0.2\t0\t\teth0\r", "02:0a:00:00:00:05 10.66.0.2 eth0 1970-01-01T00:00:00.000Z -"},
        {"0:1a:2b:0:0:5\t10.66.0.9\t1799121901\tname\x1b[2Jwith\tcontrols\teth0", "more than five fields"},
        {"00:1a:2b:00:00:05\t10.66.0.9\t1799121901\tna\x1bme\teth0",
         "00:1a:2b:00:00:05 10.66.0.9 eth0 2027-01-05T04:05:01.000Z na\x1bme"},
        {"00:1a:2b:00:00:05\t10.66.0.2\t1799121901", "give MAC, address, time, name and interface, parted by tabs "
                                                      "(older arpwatch files name no interface: the station could "
                                                      "match none)"},
        {"00:1a:2b:00:00:05\t10.66.0.2\t1799121901\t\t", "no interface"},
        {"00:1a:2b:00:00\t10.66.0.2\t1\t\teth0", "'00:1a:2b:00:00' is no MAC address"},
        {"00:1a:2b:00:00:05:06\t10.66.0.2\t1\t\teth0", "'00:1a:2b:00:00:05:06' is no MAC address"},
        {"00:1a:2b:00:00:100\t10.66.0.2\t1\t\teth0", "'00:1a:2b:00:00:100' is no MAC address"},
        {"00:1a:2b:00:00:0g\t10.66.0.2\t1\t\teth0", "'00:1a:2b:00:00:0g' is no MAC address"},
        {"00:1a:2b:00:00:05\tfd00::2\t1\t\teth0", "'fd00::2' is no IPv4 address"},
        {"00:1a:2b:00:00:05\t10.66.0.2\t-1\t\teth0", "'-1' is no time in seconds"},
        {"00:1a:2b:00:00:05\t10.66.0.2\t99999999999999\t\teth0", "'99999999999999' is no time in seconds"},
        {"00:1a:2b:00:00:05\t10.66.0.2\t12x\t\teth0", "'12x' is no time in seconds"},
    };
    for (const Case& c : cases) {
        // Fresh for each case, so a reason left by an earlier line cannot pass for this one's.
        std::string why;
        const std::optional<stations::Sighting> sighting = stations::parseArpDatLine(c.line, why);
        const std::string got = sighting ? sighting->mac + " " + sighting->address + " " + sighting->interface + " "
                                               + stations::formatTime(sighting->time) + " "
                                               + sighting->name.value_or("-")
                                         : why;
        EXPECT_EQ(got, c.expected) << c.line;
    }
}

TEST(ArpwatchImport, AFileIntoTheStore)
{
    stations::MemoryStore store;
    // Four lines: good, blank, broken, good. The blank one is neither imported nor reported but
    // still counts, so the broken one is number 3.
    const stations::ImportResult result = stations::importArpDat(
        "02:0a:00:00:00:05\t10.66.0.2\t1799121901\tpeer-two\te1\n\nbroken\n9a:0:0:0:0:1\t10.66.0.3\t5\t\te1\n", "arp.dat",
        store);
    EXPECT_EQ(result.imported, 2u);
    EXPECT_EQ(result.problems, std::vector<std::string>{"arp.dat:3: give MAC, address, time, name and interface, parted "
                                                        "by tabs (older arpwatch files name no interface: the station "
                                                        "could match none)"});
    // The file says 9a:0:0:0:0:1; the store has it padded.
    EXPECT_TRUE(store.knowsMac("9a:00:00:00:00:01"));
    // The time is the line's own, not that of the import.
    EXPECT_EQ(store.lastSeen("02:0a:00:00:00:05", "10.66.0.2", "e1"), stations::Clock::from_time_t(1799121901));
}

}  // namespace
