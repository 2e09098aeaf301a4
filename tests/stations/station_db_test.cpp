// The station database: a version 1 file brought to this version with what it held, and the
// classifier over it across runs, as over the run's own memory.
#include "cli/stations/classifier.h"
#include "cli/stations/event_time.h"
#include "cli/stations/station_db.h"
#include "tests/cli/temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Works on real database files in a temporary directory: one made by hand as version 1 and opened
// by StationDb, one written by two runs of a Classifier, and one opened twice. Results are checked
// through StationDb's methods and through query(), which reads the file over a connection of its
// own and so sees only what was committed. A StationDb holds its file for itself, so a run's
// object must be gone before the next run opens the same path.
const stations::Time kStart = stations::Clock::from_time_t(1800000000);

// No source is set; the rows read back below show that the default is the kernel.
stations::Observation seen(const char* mac, const char* address, std::chrono::milliseconds at)
{
    stations::Observation observation;
    observation.time = kStart + at;
    observation.ifindex = 2;
    observation.interface = "eth0";
    observation.address = *platform::rtnl::IpAddress::parse(address);
    observation.mac = *platform::rtnl::MacAddress::parse(mac);
    return observation;
}

// Each row's columns joined by "|", NULL as nothing.
std::vector<std::string> query(const std::string& path, const char* sql)
{
    sqlite3* opened = nullptr;
    sqlite3_open_v2(path.c_str(), &opened, SQLITE_OPEN_READONLY, nullptr);
    // Owns the handle from here, even when opening failed, as SQLite usually gives a handle then
    // too, to read the error from.
    const stations::Connection connection(opened);
    sqlite3_stmt* statement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(opened, sql, -1, &statement, nullptr), SQLITE_OK) << sqlite3_errmsg(opened);
    std::vector<std::string> rows;
    while (statement != nullptr && sqlite3_step(statement) == SQLITE_ROW) {
        std::string row;
        for (int c = 0; c < sqlite3_column_count(statement); ++c) {
            // Null for an SQL NULL. The pointer is valid only until the next step on the
            // statement, so the text is copied at once.
            const auto* text = sqlite3_column_text(statement, c);
            row += (c > 0 ? "|" : "") + std::string(text != nullptr ? reinterpret_cast<const char*>(text) : "");
        }
        rows.push_back(row);
    }
    // Before the connection goes at the end of the function, since SQLite will not close one that
    // has open statements. A null statement is a no-op here.
    sqlite3_finalize(statement);
    return rows;
}

TEST(StationDb, BringsAVersionOneFileUpWithWhatItHeld)
{
    TempDir dir;
    const std::string path = dir.file("stations.db");
    {
        // The block closes this connection before StationDb opens the file.
        sqlite3* opened = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &opened), SQLITE_OK);
        const stations::Connection connection(opened);
        // What a program of version 1 made: its one step, its rows.
        ASSERT_FALSE(stations::execute(opened, stations::schemaStep(0)));
        // The rows have no randomized column, which version 1 lacks, so opening must work it out
        // from the MAC. The user_version written last tells StationDb which steps are already
        // done.
        ASSERT_FALSE(stations::execute(
            opened,
            "INSERT INTO stations VALUES('02:00:00:00:00:01', '10.0.0.1', 'eth0', '2026-01-01T00:00:00.000Z',"
            " '2026-02-01T00:00:00.000Z', NULL, NULL);"
            "INSERT INTO stations VALUES('00:1a:2b:00:00:02', '10.0.0.2', 'eth0', '2026-01-01T00:00:00.000Z',"
            " '2026-01-02T00:00:00.000Z', NULL, 'Quote Co');"
            "INSERT INTO events(time, event, mac, address, interface, old_mac) VALUES('2026-01-01T00:00:00.000Z',"
            " 'changed', 'fa:00:00:00:00:03', '10.0.0.1', 'eth0', '02:00:00:00:00:01');"
            "PRAGMA user_version=1"));
    }
    std::string problem;
    std::unique_ptr<stations::StationDb> db = stations::StationDb::open(path, problem);
    ASSERT_TRUE(db) << problem;
    EXPECT_EQ(query(path, "PRAGMA user_version"), std::vector<std::string>{"2"});
    // 02 has the locally administered bit 0x02 and gives 1, 00 gives 0. The vendor that was there
    // is kept, and a NULL one reads as nothing.
    EXPECT_EQ(query(path, "SELECT mac, randomized, vendor FROM stations ORDER BY mac"),
              (std::vector<std::string>{"00:1a:2b:00:00:02|0|Quote Co", "02:00:00:00:00:01|1|"}));
    // Events are brought up as well: fa is 1111 1010, with the bit set.
    EXPECT_EQ(query(path, "SELECT event, mac, randomized FROM events"),
              std::vector<std::string>{"changed|fa:00:00:00:00:03|1"});
    // The kept rows answer as rows kept by this version do.
    const std::vector<stations::Holder> holders = db->holders("10.0.0.1", "eth0");
    ASSERT_EQ(holders.size(), 1u);
    EXPECT_EQ(holders[0].mac, "02:00:00:00:00:01");
    // The second of the row's two times, the last sighting and not the first.
    EXPECT_EQ(stations::formatTime(holders[0].lastSeen), "2026-02-01T00:00:00.000Z");
    EXPECT_TRUE(db->knowsMac("00:1a:2b:00:00:02"));
    EXPECT_FALSE(db->knowsMac("00:1a:2b:00:00:09"));
    EXPECT_FALSE(db->failed());
}

TEST(StationDb, ARunAfterAnotherContinuesFromIt)
{
    TempDir dir;
    const std::string path = dir.file("stations.db");
    const char* a = "00:1a:2b:00:00:0a";
    const char* b = "00:1a:2b:00:00:0b";
    std::vector<std::string> told;
    for (const auto& run : {std::vector<stations::Observation>{seen(a, "10.0.0.5", 0ms), seen(a, "10.0.0.6", 1s)},
                            std::vector<stations::Observation>{seen(a, "10.0.0.5", 5min), seen(b, "10.0.0.6", 10min),
                                                               seen(a, "10.0.0.6", 20min), seen(a, "10.0.0.5", 24h * 40)}}) {
        std::string problem;
        std::unique_ptr<stations::StationDb> db = stations::StationDb::open(path, problem);
        ASSERT_TRUE(db) << problem;
        stations::Classifier classifier({}, *db);
        std::vector<stations::StationEvent> events;
        for (const stations::Observation& observation : run)
            classifier.observe(observation, events);
        for (const stations::StationEvent& event : events) {
            // The classifier keeps stations in the store by itself; the events it returns have to
            // be recorded by the caller.
            db->record(event);
            told.push_back(std::string(stations::eventName(event.kind)) + " " + event.address.text());
        }
        // The run's rows must be in the file before db is destroyed, or the next run and query()
        // would miss them.
        ASSERT_FALSE(db->commitDue(true));
    }
    EXPECT_EQ(told, (std::vector<std::string>{"new 10.0.0.5", "new-address 10.0.0.6", "changed 10.0.0.6",
                                              "flip-flop 10.0.0.6", "returned 10.0.0.5"}));
    // Ordered by id, the order of recording. The first row has no old MAC, hence the two bars
    // together.
    EXPECT_EQ(query(path, "SELECT event, old_mac, source FROM events WHERE address='10.0.0.6' ORDER BY id"),
              (std::vector<std::string>{"new-address||kernel", "changed|00:1a:2b:00:00:0a|kernel",
                                        "flip-flop|00:1a:2b:00:00:0b|kernel"}));
}

TEST(StationDb, ASecondWriterIsRefused)
{
    TempDir dir;
    const std::string path = dir.file("stations.db");
    std::string problem;
    // Has to stay alive over the second open, as it is what keeps the file in use.
    const std::unique_ptr<stations::StationDb> first = stations::StationDb::open(path, problem);
    ASSERT_TRUE(first) << problem;
    // The refusal holds within one process too, and comes back as null with the problem filled in.
    EXPECT_FALSE(stations::StationDb::open(path, problem));
    EXPECT_EQ(problem, path + " is in use by another watch");
}

}  // namespace
